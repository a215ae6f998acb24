/*
 * Keeps the first ending of a browser sign-in. settle stores an ending under the mutex and wakes
 * every waiter, and any later settle is refused. wait blocks until an ending is stored, and
 * wait_for gives up at its limit. The steady timer waits with wait_for, then offers TimedOut and
 * reads back whichever ending won.
 */
#include "desktop_auth/sign_in_ending.hpp"

namespace moxlin::host::desktop_auth {
namespace {

class SteadyWaitTimer final : public WaitTimer {
 public:
  Ending wait(SignInEnding& ending, std::chrono::seconds limit) override {
    if (auto settled = ending.wait_for(limit)) return *settled;
    // A form that arrived at the very last moment wins over the limit; settle tells which did.
    ending.settle(TimedOut{});
    // This returns at once, because the settle above has just stored TimedOut or found an earlier
    // ending already in place.
    return ending.wait();
  }
};

}  // namespace

bool SignInEnding::settle(Ending ending) {
  {
    std::lock_guard lock(mutex_);
    if (ending_) return false;
    ending_ = std::move(ending);
  }
  settled_.notify_all();
  return true;
}

Ending SignInEnding::wait() {
  std::unique_lock lock(mutex_);
  settled_.wait(lock, [this] { return ending_.has_value(); });
  return *ending_;
}

std::optional<Ending> SignInEnding::wait_for(std::chrono::steady_clock::duration limit) {
  std::unique_lock lock(mutex_);
  if (!settled_.wait_for(lock, limit, [this] { return ending_.has_value(); })) return std::nullopt;
  return *ending_;
}

std::shared_ptr<WaitTimer> steady_wait_timer() { return std::make_shared<SteadyWaitTimer>(); }

}  // namespace moxlin::host::desktop_auth
