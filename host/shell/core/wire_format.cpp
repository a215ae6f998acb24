#include "core/wire_format.hpp"

namespace moxlin::shell::core::wire {

std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

Bytes binary_frame(const Json& header, std::span<const std::uint8_t> bytes) {
  const std::string text = dump(header);
  const auto length = static_cast<std::uint32_t>(text.size());
  Bytes frame;
  frame.reserve(4 + text.size() + bytes.size());
  for (int shift = 0; shift < 32; shift += 8) frame.push_back(static_cast<std::uint8_t>(length >> shift));
  frame.insert(frame.end(), text.begin(), text.end());
  frame.insert(frame.end(), bytes.begin(), bytes.end());
  return frame;
}

std::optional<BinaryFrame> split_binary_frame(std::span<const std::uint8_t> frame) {
  if (frame.size() < 4) return std::nullopt;
  std::uint64_t length = 0;
  for (int i = 0; i < 4; ++i) length |= static_cast<std::uint64_t>(frame[i]) << (8 * i);
  if (length > frame.size() - 4) return std::nullopt;
  const auto header_bytes = frame.subspan(4, length);
  Json header = Json::parse(header_bytes.begin(), header_bytes.end(), nullptr, false);
  if (!header.is_object()) return std::nullopt;
  return BinaryFrame{std::move(header), frame.subspan(4 + length)};
}

std::string ok_frame(const Json& id, const Json& value) { return dump(Json{{"id", id}, {"ok", value}}); }

std::string error_frame(const Json& id, std::string_view sentence) {
  return dump(Json{{"id", id}, {"err", std::string(sentence)}});
}

}  // namespace moxlin::shell::core::wire
