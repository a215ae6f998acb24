#pragma once
// The checkout window: the provider's page in a window of its own, without the bridge, whose
// navigations, popups and closing are all decided by the checkout they belong to.
#include <memory>
#include <string>

#include "checkout/checkout_record.hpp"
#include "moxlin/shell/app.hpp"

namespace moxlin::host::checkout {

inline constexpr const char* kCheckoutWindowTitle = "Moxlin secure checkout \u00B7 Paystack";
inline constexpr shell::Size kCheckoutWindowSize{520, 760};
inline constexpr shell::Size kCheckoutWindowMinSize{380, 520};

// Opens the checkout's first window on `url`: closing it ends the checkout as not returned.
shell::Result<std::shared_ptr<shell::Window>> open_checkout_window(shell::AppHandle& app,
                                                                   std::shared_ptr<CheckoutRecord> record,
                                                                   const std::string& web_host, const std::string& url);

// Opens a further window of the checkout for a popup its page asked for; null when the popup is
// refused (the checkout has ended, or the address is not a secure web address).
std::shared_ptr<shell::Window> open_checkout_popup(shell::AppHandle& app, std::shared_ptr<CheckoutRecord> record,
                                                   const std::string& web_host, const shell::NewWindowRequest& request);

}  // namespace moxlin::host::checkout
