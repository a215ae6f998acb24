#pragma once
// Managed state `Pending`: the browser sign-in that is waiting for its loopback return, if any.
// At most one exists at a time. The lock is held only to look at or change the record, never
// across a wait.
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace moxlin::host::desktop_auth {

class Pending {
 public:
  // Idle: no record. Waiting: a record with its cancel signal. Cancelling: the signal was taken
  // and fired; the record stays until the waiting sign-in has cleaned up.
  enum class State { Idle, Waiting, Cancelling };

  State state() const;
  bool waiting() const { return state() == State::Waiting; }

  // Stores the record of a new sign-in; false, changing nothing, when a record is present.
  bool begin(std::string state_token, std::function<void()> cancel_signal);
  // Takes the cancel signal out and fires it. Idle or already cancelling: nothing happens.
  void cancel();
  // Back to idle, when the record is the one `state_token` began.
  void clear(const std::string& state_token);

 private:
  struct Record {
    std::string state_token;
    std::function<void()> cancel_signal;  // empty once taken
  };
  mutable std::mutex mutex_;
  std::optional<Record> record_;
};

}  // namespace moxlin::host::desktop_auth
