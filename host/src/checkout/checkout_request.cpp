/*
 * Checks an open_checkout call step by step and returns the sentence of the first failure. The
 * order is the caller, then the id, project and kind together, then URL parsing, then the provider
 * host. On success the parsed URL is kept in the request so the window loads exactly what was
 * checked.
 */
#include "checkout/checkout_request.hpp"

#include <algorithm>

#include "core/uuid.hpp"
#include "lib/identifiers.hpp"
#include "lib/main_window.hpp"

namespace moxlin::host::checkout {
namespace {

bool is_checkout_kind(const std::string& kind) { return kind == "credits" || kind == "billing"; }

bool is_provider_page(const shell::core::Url& url, const CheckoutSettings& settings) {
  const auto& hosts = settings.provider_hosts;
  // The host must be present and equal to one of the listed hosts; a subdomain of a listed host
  // does not match.
  return is_secure_web_address(url) && url.host && std::ranges::find(hosts, *url.host) != hosts.end();
}

}  // namespace

bool is_secure_web_address(const shell::core::Url& url) {
  // The parser drops a port equal to the scheme's default, so any port left is not 443.
  return url.scheme == "https" && !url.port && !url.has_credentials();
}

shell::Result<CheckoutRequest> checkout_request(const shell::Invocation& call, const CheckoutSettings& settings) {
  // Calls from any window other than the main one are rejected before any argument is read.
  if (call.window_label != kMainWindowLabel) return shell::fail(kInvalidCheckout);
  CheckoutRequest request{.id = shell::text_arg(call, "id"),
                          .project = shell::text_arg(call, "project"),
                          .kind = shell::text_arg(call, "kind")};
  // Any one bad value among id, project and kind gives the same sentence, so the page cannot tell
  // which one failed.
  if (!shell::core::is_uuid(request.id) || !is_project_id(request.project) || !is_checkout_kind(request.kind))
    return shell::fail(kInvalidCheckout);
  auto url = shell::core::parse_url(shell::text_arg(call, "url"));
  if (!url) return shell::fail(kInvalidCheckoutLink);
  if (!is_provider_page(*url, settings)) return shell::fail(kUnrecognisedProvider);
  request.url = std::move(*url);
  return request;
}

}  // namespace moxlin::host::checkout
