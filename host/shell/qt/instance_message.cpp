/*
 * Turns a ForwardedStart into a framed message and back. The encoder writes a four-byte
 * little-endian length followed by compact JSON. The decoder is called with everything received so
 * far. It answers NeedMore until the whole frame is there, and Invalid for an oversized length,
 * trailing bytes or JSON of the wrong shape. Otherwise it answers Complete with the parsed start.
 */
#include "instance_message.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace moxlin::shell::qt {

std::vector<std::uint8_t> encode_forwarded_start(const ForwardedStart& start) {
  // Arguments are bytes from the command line; a stray invalid sequence must not stop the hand-over.
  const std::string json = nlohmann::json{{"cwd", start.cwd}, {"args", start.args}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
  const auto length = static_cast<std::uint32_t>(json.size());
  std::vector<std::uint8_t> out(4 + json.size());
  // Byte i holds bits 8i to 8i+7 of the length, so a 300-byte text gives the prefix 0x2C, 0x01,
  // 0x00, 0x00.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(length >> (8 * i));
  std::copy(json.begin(), json.end(), out.begin() + 4);
  return out;
}

DecodeOutcome decode_forwarded_start(std::span<const std::uint8_t> received) {
  if (received.size() < 4) return {DecodeState::NeedMore, std::nullopt};
  // The top byte is widened before shifting, since a byte of 0x80 or more shifted 24 places as an
  // int would overflow its sign bit.
  const std::size_t length = received[0] | (received[1] << 8) | (received[2] << 16) |
                             (static_cast<std::size_t>(received[3]) << 24);
  // This is checked before waiting for the body, so a prefix claiming 0x7fffffff bytes is refused
  // at once instead of being buffered.
  if (length > kMaxForwardedStartBytes) return {DecodeState::Invalid, std::nullopt};
  if (received.size() < 4 + length) return {DecodeState::NeedMore, std::nullopt};
  // The frame must end exactly where its length says; even one extra byte makes the whole input
  // invalid.
  if (received.size() > 4 + length) return {DecodeState::Invalid, std::nullopt};

  // With exceptions off, malformed text yields a discarded value, which is not an object and so
  // falls to Invalid below.
  const auto json = nlohmann::json::parse(received.begin() + 4, received.end(), nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return {DecodeState::Invalid, std::nullopt};
  const auto cwd = json.find("cwd");
  const auto args = json.find("args");
  if (cwd == json.end() || !cwd->is_string() || args == json.end() || !args->is_array()) {
    return {DecodeState::Invalid, std::nullopt};
  }
  ForwardedStart start{.cwd = cwd->get<std::string>(), .args = {}};
  for (const auto& arg : *args) {
    // One non-string element rejects the whole start rather than being skipped.
    if (!arg.is_string()) return {DecodeState::Invalid, std::nullopt};
    start.args.push_back(arg.get<std::string>());
  }
  return {DecodeState::Complete, std::move(start)};
}

}  // namespace moxlin::shell::qt
