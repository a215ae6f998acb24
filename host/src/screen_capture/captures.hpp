#pragma once
// Managed state `Captures`: the running capture sessions by id. Each session's thread watches its
// own stopped flag; the table's lock is held only for map operations, never while a session works.
#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace moxlin::host::screen_capture {

struct CaptureSession {
  std::string window_label;  // the window that started it: its pages alone may steer it
  std::shared_ptr<std::atomic<bool>> stopped;
};

class Captures {
 public:
  // Registers a running session; false (and nothing changes) when the id is taken.
  bool insert(const std::string& id, CaptureSession session);
  // A session's thread removes its own entry when it ends.
  void erase(const std::string& id);
  // Tells every session started by that window to stop (the window is gone).
  void stop_for_window(const std::string& window_label);
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, CaptureSession> sessions_;
};

}  // namespace moxlin::host::screen_capture
