#include "checkout/checkout_navigation.hpp"

#include "checkout/checkout_request.hpp"

namespace moxlin::host::checkout {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A name or value of a query as a web page reads it (form encoding: "+" is a space).
std::string form_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

bool query_has(std::string_view query, std::string_view name, std::string_view value) {
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const auto equals = pair.find('=');
    const std::string_view raw_name = pair.substr(0, equals);
    const std::string_view raw_value = equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
    if (form_decode(raw_name) == name && form_decode(raw_value) == value) return true;
  }
  return false;
}

}  // namespace

bool is_return_address(const Url& url, const ReturnAddress& expected) {
  return is_secure_web_address(url) && url.host == expected.web_host &&
         url.path == "/p/" + expected.project + "/settings" && url.query &&
         query_has(*url.query, expected.kind, "done");
}

CheckoutNavigation judge_checkout_navigation(std::string_view target, const ReturnAddress& expected) {
  auto url = parse_url(target);
  if (url && is_return_address(*url, expected)) return CheckoutNavigation::Returned;
  if (url && is_secure_web_address(*url)) return CheckoutNavigation::Allow;
  // A new window starts there before the provider's page takes it over.
  if (target == "about:blank") return CheckoutNavigation::Allow;
  return CheckoutNavigation::Block;
}

}  // namespace moxlin::host::checkout
