/*
 * Names a checkout's windows and keeps their labels under a mutex, so that window creation and the
 * end of the checkout can add and read them safely from different calls. It also carries out the
 * single ending: end_checkout claims it, and announce_ending tells the main window's page and
 * closes each recorded window.
 */
#include "checkout/checkout_record.hpp"

#include "core/uuid.hpp"
#include "lib/main_window.hpp"

namespace moxlin::host::checkout {
namespace {

constexpr std::string_view kCheckoutWindowPrefix = "checkout-";

}  // namespace

CheckoutRecord::CheckoutRecord(std::string id, std::string project, std::string kind)
    : id_(std::move(id)), project_(std::move(project)), kind_(std::move(kind)) {}

std::string CheckoutRecord::first_window_label() const { return std::string(kCheckoutWindowPrefix) + id_; }

// Each call draws a new UUID, so two popups of one checkout never share a label.
std::string CheckoutRecord::new_popup_label() const { return first_window_label() + "-" + shell::core::random_uuid(); }

void CheckoutRecord::add_window(std::string label) {
  std::lock_guard lock(windows_mutex_);
  window_labels_.push_back(std::move(label));
}

std::vector<std::string> CheckoutRecord::window_labels() const {
  std::lock_guard lock(windows_mutex_);
  return window_labels_;
}

void announce_ending(shell::AppHandle& app, const CheckoutRecord& record, bool returned) {
  // The main window's page may be gone on the way out; the windows still close.
  (void)app.emit_to(std::string(kMainWindowLabel), kCheckoutClosedEvent,
                    shell::Json{{"id", record.id()}, {"returned", returned}});
  // Works on a copy of the labels, so no lock is held while windows close; a window that is
  // already gone is skipped.
  for (const auto& label : record.window_labels()) {
    if (auto window = app.window(label)) (void)window->close();
  }
}

void end_checkout(shell::AppHandle& app, CheckoutRecord& record, bool returned) {
  // Only the first claimant announces; a later Destroyed event after a return, or a second ending,
  // does nothing.
  if (record.claim_ending()) announce_ending(app, record, returned);
}

}  // namespace moxlin::host::checkout
