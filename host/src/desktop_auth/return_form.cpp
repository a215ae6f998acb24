#include "desktop_auth/return_form.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include "desktop_auth/form_encoding.hpp"
#include "lib/utf8.hpp"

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
  return std::ranges::equal(media_type, kForm, [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

// Well-formed UTF-8 survives a lossy decode and re-encode unchanged; anything else does not.
bool is_utf8(const std::string& text) { return utf8::encode(utf8::decode_lossy(text)) == text; }

}  // namespace

std::expected<ReturnForm, int> decode_return_form(std::string_view content_type, std::string_view body) {
  if (!is_form_media_type(content_type)) return std::unexpected(kUnsupportedContentType);
  std::optional<std::string> uid, state, email, link;
  for (auto& [name, value] : parse_form(body)) {
    std::optional<std::string>* field = name == "uid"     ? &uid
                                        : name == "state" ? &state
                                        : name == "email" ? &email
                                        : name == "link"  ? &link
                                                          : nullptr;
    if (!field) continue;
    // A field given twice is ambiguous: which copy the checks saw and which one the web
    // application would get could differ, so the form is refused as a whole.
    if (field->has_value() || !is_utf8(value)) return std::unexpected(kUndecodableForm);
    *field = std::move(value);
  }
  if (!uid || !state || !email || !link) return std::unexpected(kUndecodableForm);
  return ReturnForm{std::move(*uid), std::move(*state), std::move(*email), std::move(*link)};
}

}  // namespace moxlin::host::desktop_auth
