#pragma once
// The run time: a worker pool for async commands, a blocking pool for work that waits on the
// operating system, and the way back to the event-loop thread, which owns every window.
#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace moxlin::shell {

class Runtime {
 public:
  virtual ~Runtime() = default;
  virtual void spawn(std::function<void()> task) = 0;           // worker pool
  virtual void spawn_blocking(std::function<void()> task) = 0;  // blocking pool
  virtual void post(std::function<void()> task) = 0;            // event-loop thread, in order
  virtual bool on_event_loop() const = 0;

  // Runs `f` on the event-loop thread and waits for its value; runs in place when already there.
  template <class F>
  auto run_on_event_loop(F f) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    if (on_event_loop()) return f();
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(f));
    auto done = task->get_future();
    post([task] { (*task)(); });
    return done.get();
  }
};

}  // namespace moxlin::shell
