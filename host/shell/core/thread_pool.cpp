#include "core/thread_pool.hpp"

#include <exception>

#include "moxlin/shell/log.hpp"

namespace moxlin::shell::core {

ThreadPool::ThreadPool(std::size_t threads) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void ThreadPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void ThreadPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping still drains the queue: a task accepted is a task run.
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // An escaping exception would end the whole process from a pool thread.
    try {
      task();
    } catch (const std::exception& error) {
      log::write(log::Level::Error, "shell", std::string("A background task threw: ") + error.what());
    } catch (...) {
      log::write(log::Level::Error, "shell", "A background task threw.");
    }
  }
}

}  // namespace moxlin::shell::core
