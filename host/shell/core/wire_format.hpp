#pragma once
// Encoding and decoding of the bridge's frames (host/shell/README.md, "IPC wire format").
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "moxlin/shell/ipc.hpp"

namespace moxlin::shell::core::wire {

// JSON text that never throws: a command may hand back text that is not valid UTF-8, and that must
// not take the reply down with it, so such bytes are replaced.
std::string dump(const Json& value);

// A binary frame: 4-byte little-endian header length, the header's JSON, then the bytes.
Bytes binary_frame(const Json& header, std::span<const std::uint8_t> bytes);

struct BinaryFrame {
  Json header;
  std::span<const std::uint8_t> bytes;
};
// Empty when the length prefix does not fit the frame or the header is not a JSON object.
std::optional<BinaryFrame> split_binary_frame(std::span<const std::uint8_t> frame);

std::string ok_frame(const Json& id, const Json& value);
std::string error_frame(const Json& id, std::string_view sentence);

}  // namespace moxlin::shell::core::wire
