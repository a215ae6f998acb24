#pragma once
// Where checkouts may go and where they come back: the payment provider's two checkout hosts and
// the service's web host, which serves the return address.
#include <string>
#include <vector>

namespace moxlin::host::checkout {

struct CheckoutSettings {
  std::vector<std::string> provider_hosts;  // the provider's checkout host and its main host
  std::string web_host;                     // the host of the web app origin
};

// The settings of this build.
CheckoutSettings build_checkout_settings();

}  // namespace moxlin::host::checkout
