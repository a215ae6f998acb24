#pragma once
// The form the browser page posts to the sign-in return listener, and its decoding. A body that
// is not such a form is refused here, with a client-error status, before any check looks at it.
#include <expected>
#include <string>
#include <string_view>

namespace moxlin::host::desktop_auth {

struct ReturnForm {
  std::string uid;
  std::string state;
  std::string email;
  std::string link;
  bool operator==(const ReturnForm&) const = default;
};

inline constexpr int kUnsupportedContentType = 415;
inline constexpr int kUndecodableForm = 400;

// `content_type` must name application/x-www-form-urlencoded (parameters such as a charset are
// allowed), else kUnsupportedContentType. The body must carry each of the four fields exactly
// once, as UTF-8 text, else kUndecodableForm. Other fields are ignored.
std::expected<ReturnForm, int> decode_return_form(std::string_view content_type, std::string_view body);

}  // namespace moxlin::host::desktop_auth
