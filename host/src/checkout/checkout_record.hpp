#pragma once
// One checkout as every one of its windows shares it: what the page asked for, the windows it
// opened, and whether it has ended. A checkout ends exactly once, whichever comes first of the
// return address being reached and its first window going away.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "moxlin/shell/app.hpp"

namespace moxlin::host::checkout {

inline constexpr const char* kCheckoutClosedEvent = "desktop-checkout-closed";

class CheckoutRecord {
 public:
  CheckoutRecord(std::string id, std::string project, std::string kind);

  const std::string& id() const { return id_; }
  const std::string& project() const { return project_; }
  const std::string& kind() const { return kind_; }

  // "checkout-" + id: the window open_checkout opens.
  std::string first_window_label() const;
  // "checkout-" + id + "-" + a fresh UUID: a window the provider's page opened.
  std::string new_popup_label() const;

  void add_window(std::string label);
  std::vector<std::string> window_labels() const;

  // Claims the ending; true for the first caller only, from any thread.
  bool claim_ending() { return !finished_.exchange(true); }
  bool has_ended() const { return finished_.load(); }

 private:
  const std::string id_;
  const std::string project_;
  const std::string kind_;
  std::atomic<bool> finished_{false};
  mutable std::mutex windows_mutex_;
  std::vector<std::string> window_labels_;
};

// After a successful claim_ending, on the event-loop thread: tells the main window's page how the
// checkout ended and closes every window of the checkout.
void announce_ending(shell::AppHandle& app, const CheckoutRecord& record, bool returned);

// Ends the checkout from the event-loop thread, unless it has ended already.
void end_checkout(shell::AppHandle& app, CheckoutRecord& record, bool returned);

}  // namespace moxlin::host::checkout
