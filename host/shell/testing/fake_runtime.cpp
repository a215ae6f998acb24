#include "testing/fake_runtime.hpp"

namespace moxlin::shell::testing {

std::uint64_t Wakeup::generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

void Wakeup::notify() {
  {
    std::lock_guard lock(mutex_);
    ++generation_;
  }
  changed_.notify_all();
}

void Wakeup::wait_past(std::uint64_t seen, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, limit, [&] { return generation_ != seen; });
}

FakeRuntime::FakeRuntime(Wakeup& wakeup)
    : wakeup_(wakeup),
      loop_thread_(std::this_thread::get_id()),
      workers_(std::make_unique<core::ThreadPool>(4)),
      blocking_(std::make_unique<core::ThreadPool>(4)) {}

FakeRuntime::~FakeRuntime() { shut_down(); }

void FakeRuntime::submit(core::ThreadPool* pool, std::function<void()> task) {
  // After shut_down nothing may run in the background any more; the work runs in place instead.
  if (!pool) {
    task();
    return;
  }
  ++unfinished_;
  pool->submit([this, task = std::move(task)] {
    // The count must drop even when the task throws (the pool logs and survives that).
    struct Finished {
      FakeRuntime* runtime;
      ~Finished() {
        --runtime->unfinished_;
        runtime->wakeup_.notify();
      }
    } finished{this};
    task();
  });
}

void FakeRuntime::spawn(std::function<void()> task) { submit(workers_.get(), std::move(task)); }
void FakeRuntime::spawn_blocking(std::function<void()> task) { submit(blocking_.get(), std::move(task)); }

void FakeRuntime::post(std::function<void()> task) {
  {
    std::lock_guard lock(posted_mutex_);
    posted_.push_back(std::move(task));
  }
  wakeup_.notify();
}

bool FakeRuntime::on_event_loop() const { return std::this_thread::get_id() == loop_thread_; }

void FakeRuntime::run_posted() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(posted_mutex_);
      if (posted_.empty()) return;
      task = std::move(posted_.front());
      posted_.pop_front();
    }
    task();
  }
}

bool FakeRuntime::busy() const {
  // Spawned work is counted first: work that posts and then finishes has posted by the time the
  // count drops, so this order never misses it.
  if (unfinished_.load() > 0) return true;
  std::lock_guard lock(posted_mutex_);
  return !posted_.empty();
}

void FakeRuntime::shut_down() {
  if (!workers_) return;
  while (unfinished_.load() > 0) {
    const auto seen = wakeup_.generation();
    run_posted();
    if (unfinished_.load() > 0) wakeup_.wait_past(seen, std::chrono::milliseconds(20));
  }
  run_posted();
  workers_.reset();
  blocking_.reset();
}

}  // namespace moxlin::shell::testing
