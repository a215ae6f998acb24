#pragma once
// What a checkout window may navigate to. Reaching the return address ends the checkout (the
// payment went through); other secure web pages are the provider's to show; nothing else loads,
// and nothing is handed to the user's browser either.
#include <string>
#include <string_view>

#include "core/url.hpp"

namespace moxlin::host::checkout {

// The address the provider sends the user back to once the payment is done: the project's
// settings page on the service's web host, with `<kind>=done` in its query.
struct ReturnAddress {
  std::string web_host;
  std::string project;
  std::string kind;
};

bool is_return_address(const shell::core::Url& url, const ReturnAddress& expected);

enum class CheckoutNavigation { Returned, Allow, Block };

CheckoutNavigation judge_checkout_navigation(std::string_view target, const ReturnAddress& expected);

}  // namespace moxlin::host::checkout
