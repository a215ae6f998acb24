#pragma once
// The arguments of open_checkout, checked in order; the first failure decides the page's error.
#include <string>

#include "checkout/checkout_settings.hpp"
#include "core/url.hpp"
#include "moxlin/shell/ipc.hpp"
#include "moxlin/shell/result.hpp"

namespace moxlin::host::checkout {

inline constexpr const char* kInvalidCheckout = "Invalid checkout";
inline constexpr const char* kInvalidCheckoutLink = "Invalid checkout link";
inline constexpr const char* kUnrecognisedProvider = "Unrecognised checkout provider";

struct CheckoutRequest {
  std::string id;
  std::string project;
  std::string kind;  // "credits" or "billing"
  shell::core::Url url;           // the provider's checkout page
};

// https on the default port, without a user name or password: the only addresses a checkout
// window loads.
bool is_secure_web_address(const shell::core::Url& url);

// The call must come from the main window; the id must be a UUID, the project a workspace id and
// the kind "credits" or "billing"; the URL must parse and be a secure address on one of the
// provider's hosts.
shell::Result<CheckoutRequest> checkout_request(const shell::Invocation& call, const CheckoutSettings& settings);

}  // namespace moxlin::host::checkout
