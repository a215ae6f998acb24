#include "checkout/checkout_navigation.hpp"

#include "checkout/checkout_request.hpp"
#include "lib/percent_decoding.hpp"

namespace moxlin::host::checkout {
namespace {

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
