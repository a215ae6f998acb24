#pragma once
// The run time on Qt: a worker pool for async commands, a blocking pool for work that waits on the
// operating system, and queued calls onto Qt's GUI thread, which owns every window.
#include <chrono>
#include <memory>
#include <mutex>

#include "core/thread_pool.hpp"
#include "moxlin/shell/runtime.hpp"

class QObject;
class QThread;

namespace moxlin::shell::qt {

class QtRuntime final : public Runtime {
 public:
  // Construct on the GUI thread once the Qt application object exists.
  QtRuntime();
  ~QtRuntime() override;
  QtRuntime(const QtRuntime&) = delete;
  QtRuntime& operator=(const QtRuntime&) = delete;

  void spawn(std::function<void()> task) override;
  void spawn_blocking(std::function<void()> task) override;
  void post(std::function<void()> task) override;
  bool on_event_loop() const override;

  // Ends both pools (on the GUI thread, after its event loop returned) while still running what
  // their tasks post back to it. False when some task was still busy after `limit`: the pools are
  // then left running and the caller must not free what those tasks may use.
  bool drain(std::chrono::milliseconds limit);

 private:
  QThread* gui_thread_;
  std::unique_ptr<QObject> gui_context_;
  std::mutex mutex_;
  bool accepting_posts_ = true;
  std::unique_ptr<core::ThreadPool> workers_;
  std::unique_ptr<core::ThreadPool> blocking_;
};

}  // namespace moxlin::shell::qt
