#include "desktop_auth/return_form.hpp"

#include <algorithm>
#include <optional>

#include "core/ascii_case.hpp"
#include "core/url_encoding.hpp"
#include "core/utf8.hpp"

namespace moxlin::host::desktop_auth {
namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool is_form_media_type(std::string_view content_type) {
  const auto media_type = trim(content_type.substr(0, content_type.find(';')));
  constexpr std::string_view kForm = "application/x-www-form-urlencoded";
  return shell::core::equals_ignoring_ascii_case(media_type, kForm);
}


}  // namespace

std::expected<ReturnForm, int> decode_return_form(std::string_view content_type, std::string_view body) {
  if (!is_form_media_type(content_type)) return std::unexpected(kUnsupportedContentType);
  std::optional<std::string> uid, state, email, link;
  for (auto& [name, value] : shell::core::split_query(body)) {
    std::optional<std::string>* field = name == "uid"     ? &uid
                                        : name == "state" ? &state
                                        : name == "email" ? &email
                                        : name == "link"  ? &link
                                                          : nullptr;
    if (!field) continue;
    // A field given twice is ambiguous: which copy the checks saw and which one the web
    // application would get could differ, so the form is refused as a whole.
    if (field->has_value() || !shell::core::utf8::is_well_formed(value)) return std::unexpected(kUndecodableForm);
    *field = std::move(value);
  }
  if (!uid || !state || !email || !link) return std::unexpected(kUndecodableForm);
  return ReturnForm{std::move(*uid), std::move(*state), std::move(*email), std::move(*link)};
}

}  // namespace moxlin::host::desktop_auth
