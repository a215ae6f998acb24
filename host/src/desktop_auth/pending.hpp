#pragma once
// Managed state `Pending`: the browser sign-in that is waiting for its loopback return, if any.
// At most one waits at a time; the lock is held only to look at or change the slot.
#include <mutex>
#include <optional>

namespace moxlin::host::desktop_auth {

// What a waiting sign-in needs to be matched and cancelled; filled in with the sign-in flow.
struct PendingSignIn {};

class Pending {
 public:
  bool waiting() const;

 private:
  mutable std::mutex mutex_;
  std::optional<PendingSignIn> sign_in_;
};

}  // namespace moxlin::host::desktop_auth
