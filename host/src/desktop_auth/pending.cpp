#include "desktop_auth/pending.hpp"

#include <utility>

namespace moxlin::host::desktop_auth {

Pending::State Pending::state() const {
  std::lock_guard lock(mutex_);
  if (!record_) return State::Idle;
  return record_->cancel_signal ? State::Waiting : State::Cancelling;
}

bool Pending::begin(std::string state_token, std::function<void()> cancel_signal) {
  std::lock_guard lock(mutex_);
  if (record_) return false;
  record_ = Record{std::move(state_token), std::move(cancel_signal)};
  return true;
}

void Pending::cancel() {
  std::lock_guard lock(mutex_);
  if (!record_ || !record_->cancel_signal) return;
  auto signal = std::exchange(record_->cancel_signal, nullptr);
  // Firing only settles the sign-in's ending, which never reaches back into Pending.
  signal();
}

void Pending::clear(const std::string& state_token) {
  std::lock_guard lock(mutex_);
  if (record_ && record_->state_token == state_token) record_.reset();
}

}  // namespace moxlin::host::desktop_auth
