/*
 * Guards the session table with one mutex, held for each single map operation.
 */
#include "screen_capture/captures.hpp"

namespace moxlin::host::screen_capture {

bool Captures::insert(const std::string& id, CaptureSession session) {
  std::lock_guard lock(mutex_);
  // emplace leaves an existing entry untouched, and .second reports whether the id was new.
  return sessions_.emplace(id, std::move(session)).second;
}

void Captures::erase(const std::string& id) {
  std::lock_guard lock(mutex_);
  sessions_.erase(id);
}

void Captures::stop_for_window(const std::string& window_label) {
  std::lock_guard lock(mutex_);
  // This only raises the stopped flags; the entries stay until each session's thread erases its
  // own.
  for (auto& [id, session] : sessions_)
    if (session.window_label == window_label) session.stopped->store(true);
}

std::size_t Captures::size() const {
  std::lock_guard lock(mutex_);
  return sessions_.size();
}

}  // namespace moxlin::host::screen_capture
