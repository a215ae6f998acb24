#include "checkout/checkout_settings.hpp"

#include <moxlin/build_config.hpp>

#include "core/url.hpp"

namespace moxlin::host::checkout {

CheckoutSettings build_checkout_settings() {
  auto web_origin = shell::core::parse_url(build_config::kWebAppOrigin);
  // Without a web host no address can be the return address: every checkout then ends as closed.
  std::string web_host = web_origin && web_origin->host ? *web_origin->host : std::string();
  return {.provider_hosts = {build_config::kCheckoutHost1, build_config::kCheckoutHost2},
          .web_host = std::move(web_host)};
}

}  // namespace moxlin::host::checkout
