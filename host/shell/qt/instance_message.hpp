#pragma once
// What a second start of the program hands to the running one: its working directory and its
// arguments (the program path first), as one length-prefixed JSON message on a local socket.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace moxlin::shell::qt {

struct ForwardedStart {
  std::string cwd;
  std::vector<std::string> args;
  bool operator==(const ForwardedStart&) const = default;
};

// A start is small; anything bigger is not one of ours and is dropped unread.
inline constexpr std::size_t kMaxForwardedStartBytes = 1 << 20;

// 4-byte little-endian length, then the JSON text {"cwd": ..., "args": [...]}.
std::vector<std::uint8_t> encode_forwarded_start(const ForwardedStart&);

enum class DecodeState { NeedMore, Complete, Invalid };
struct DecodeOutcome {
  DecodeState state;
  std::optional<ForwardedStart> start;  // when Complete
};
// Reads the bytes received so far.
DecodeOutcome decode_forwarded_start(std::span<const std::uint8_t> received);

}  // namespace moxlin::shell::qt
