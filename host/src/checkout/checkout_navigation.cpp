/*
 * Classifies a checkout window's navigation target as the return address, another loadable page,
 * or blocked. The return check is tried first and passes only for secure addresses, so a return
 * address on a wrong port, over http or with credentials is blocked rather than ending the
 * checkout.
 */
#include "checkout/checkout_navigation.hpp"

#include <algorithm>

#include "checkout/checkout_request.hpp"
#include "core/url_encoding.hpp"

namespace moxlin::host::checkout {
namespace {

// True when any query pair matches both name and value exactly as split_query yields them; a name
// that only contains the wanted one does not match.
bool query_has(std::string_view query, std::string_view name, std::string_view value) {
  return std::ranges::any_of(shell::core::split_query(query),
                             [&](const auto& pair) { return pair.first == name && pair.second == value; });
}

}  // namespace

bool is_return_address(const shell::core::Url& url, const ReturnAddress& expected) {
  return is_secure_web_address(url) && url.host == expected.web_host &&
         url.path == "/p/" + expected.project + "/settings" && url.query &&
         query_has(*url.query, expected.kind, "done");
}

CheckoutNavigation judge_checkout_navigation(std::string_view target, const ReturnAddress& expected) {
  auto url = shell::core::parse_url(target);
  if (url && is_return_address(*url, expected)) return CheckoutNavigation::Returned;
  if (url && is_secure_web_address(*url)) return CheckoutNavigation::Allow;
  // A new window starts there before the provider's page takes it over.
  if (target == "about:blank") return CheckoutNavigation::Allow;
  return CheckoutNavigation::Block;
}

}  // namespace moxlin::host::checkout
