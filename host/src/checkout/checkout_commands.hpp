#pragma once
// open_checkout: the payment provider's checkout in a window of its own. The main window's page
// learns how it ended from the "desktop-checkout-closed" event.
#include "checkout/checkout_settings.hpp"
#include "moxlin/shell/ipc.hpp"

namespace moxlin::host::checkout {

shell::CommandSpec open_checkout_command(CheckoutSettings settings = build_checkout_settings());

}  // namespace moxlin::host::checkout
