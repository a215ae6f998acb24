#pragma once
// The fake's run time: real thread pools for spawned work, and an "event loop" that is simply the
// thread that built the fake, which runs posted tasks when the test (or invoke) drains them.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "core/thread_pool.hpp"
#include "moxlin/shell/runtime.hpp"

namespace moxlin::shell::testing {

// Lets the test thread sleep until something happens (a task posted or finished, a frame
// arrived) without missing a wake-up that came between its check and its wait.
class Wakeup {
 public:
  std::uint64_t generation() const;
  void notify();
  // Returns when the generation moved past `seen` or after `limit`.
  void wait_past(std::uint64_t seen, std::chrono::milliseconds limit);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t generation_ = 0;
};

class FakeRuntime final : public Runtime {
 public:
  explicit FakeRuntime(Wakeup& wakeup);
  ~FakeRuntime() override;

  void spawn(std::function<void()> task) override;
  void spawn_blocking(std::function<void()> task) override;
  void post(std::function<void()> task) override;
  bool on_event_loop() const override;

  // Runs posted tasks, and those they post, until none is left. Call on the event-loop thread.
  void run_posted();
  // True while spawned work is unfinished or posted work waits.
  bool busy() const;
  // Drains: keeps running posted tasks until no spawned work is left, then stops the pools. Work
  // that waits on the event loop would otherwise deadlock the pools' shutdown.
  void shut_down();

 private:
  void submit(core::ThreadPool* pool, std::function<void()> task);

  Wakeup& wakeup_;
  const std::thread::id loop_thread_;
  std::atomic<int> unfinished_{0};
  mutable std::mutex posted_mutex_;
  std::deque<std::function<void()>> posted_;
  std::unique_ptr<core::ThreadPool> workers_;
  std::unique_ptr<core::ThreadPool> blocking_;
};

}  // namespace moxlin::shell::testing
