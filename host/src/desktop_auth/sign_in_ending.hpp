#pragma once
// How a waiting browser sign-in ends: an accepted return form, the return listener going away
// without one, a cancel, or the time limit. Whichever comes first settles it; the others find it
// settled and change nothing, which is how a late callback learns that nobody waits any more.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include "desktop_auth/return_form.hpp"

namespace moxlin::host::desktop_auth {

struct ReturnClosed {};
struct Cancelled {};
struct TimedOut {};
using Ending = std::variant<ReturnForm, ReturnClosed, Cancelled, TimedOut>;

class SignInEnding {
 public:
  // True when this call settled it; false when something else came first.
  bool settle(Ending ending);
  Ending wait();
  // Empty when `limit` passed first.
  std::optional<Ending> wait_for(std::chrono::steady_clock::duration limit);

 private:
  std::mutex mutex_;
  std::condition_variable settled_;
  std::optional<Ending> ending_;
};

// How long a sign-in waits. Behind an interface so tests drive the limit by hand.
class WaitTimer {
 public:
  virtual ~WaitTimer() = default;
  // Waits for `ending` to settle; once `limit` has passed without that, settles it as TimedOut.
  // Returns how it ended.
  virtual Ending wait(SignInEnding& ending, std::chrono::seconds limit) = 0;
};

// The real one: the steady clock, so changes of the wall clock neither shorten nor stretch it.
std::shared_ptr<WaitTimer> steady_wait_timer();

}  // namespace moxlin::host::desktop_auth
