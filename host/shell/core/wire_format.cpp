#include "core/wire_format.hpp"

namespace moxlin::shell::core::wire {

std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string raw_header(Json header, std::size_t size) {
  header["body"] = size;
  return dump(header);
}

Result<std::optional<std::size_t>> announced_body(const Json& frame) {
  const auto it = frame.find("body");
  if (it == frame.end()) return std::optional<std::size_t>();
  if (!it->is_number_unsigned() || it->get<std::uint64_t>() > kMaxRawBodyBytes) {
    return fail("The call announced a raw body the desktop bridge does not accept (at most 256 MiB).");
  }
  return std::optional<std::size_t>(it->get<std::size_t>());
}

std::string ok_frame(const Json& id, const Json& value) { return dump(Json{{"id", id}, {"ok", value}}); }

std::string error_frame(const Json& id, std::string_view sentence) {
  return dump(Json{{"id", id}, {"err", std::string(sentence)}});
}

}  // namespace moxlin::shell::core::wire
