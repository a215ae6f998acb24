#pragma once
// Encoding of the bridge's frames (host/shell/README.md, "IPC wire format").
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "moxlin/shell/ipc.hpp"

namespace moxlin::shell::core::wire {

// The largest raw body a call may announce: above any upload piece or raw result, below what
// one allocation should ever be asked for on a page's say-so.
inline constexpr std::size_t kMaxRawBodyBytes = 256ULL * 1024 * 1024;

// JSON text that never throws: a command may hand back text that is not valid UTF-8, and that must
// not take the reply down with it, so such bytes are replaced.
std::string dump(const Json& value);

// The text frame that announces raw bytes: `header` with "body": the byte count. The bytes follow
// in binary frames of their own, so neither side copies them into a combined buffer.
std::string raw_header(Json header, std::size_t size);

// The byte count a frame announces under "body": empty when it announces none; an error sentence
// when "body" is there but is not a count the bridge accepts.
Result<std::optional<std::size_t>> announced_body(const Json& frame);

std::string ok_frame(const Json& id, const Json& value);
std::string error_frame(const Json& id, std::string_view sentence);

}  // namespace moxlin::shell::core::wire
