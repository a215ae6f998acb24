#include "qt_runtime.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <thread>

#include "guarded_call.hpp"

namespace moxlin::shell::qt {
namespace {

constexpr std::size_t kWorkerThreads = 8;
constexpr std::size_t kBlockingThreads = 8;

}  // namespace

QtRuntime::QtRuntime()
    : gui_thread_(QCoreApplication::instance()->thread()),
      gui_context_(std::make_unique<QObject>()),
      workers_(std::make_unique<core::ThreadPool>(kWorkerThreads)),
      blocking_(std::make_unique<core::ThreadPool>(kBlockingThreads)) {}

QtRuntime::~QtRuntime() {
  std::lock_guard lock(mutex_);
  accepting_posts_ = false;
}

void QtRuntime::spawn(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  // After drain() the process is ending; work offered then has nobody left to serve.
  if (workers_) workers_->submit(std::move(task));
}

void QtRuntime::spawn_blocking(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (blocking_) blocking_->submit(std::move(task));
}

void QtRuntime::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (!accepting_posts_) {
    // The event loop is gone for good. Destroying the task could wake a thread waiting on it with
    // a broken promise (an exception in that thread); keeping it unrun leaves that thread asleep
    // while the process ends.
    new std::function<void()>(std::move(task));
    return;
  }
  QMetaObject::invokeMethod(
      gui_context_.get(), [task = std::move(task)] { call_guarded("A task on the event loop", task); }, Qt::QueuedConnection);
}

bool QtRuntime::on_event_loop() const { return QThread::currentThread() == gui_thread_; }

bool QtRuntime::drain(std::chrono::milliseconds limit) {
  // Shared with the thread that joins the pools, which may outlive this call when a task is stuck.
  struct Drain {
    std::mutex mutex;
    QEventLoop* loop = nullptr;
    bool finished = false;
    std::unique_ptr<core::ThreadPool> workers;
    std::unique_ptr<core::ThreadPool> blocking;
  };
  auto drain = std::make_shared<Drain>();
  {
    std::lock_guard lock(mutex_);
    drain->workers = std::move(workers_);
    drain->blocking = std::move(blocking_);
  }
  QEventLoop loop;
  drain->loop = &loop;
  // The pools finish their queues on another thread so this one can keep serving their posts.
  std::thread([drain] {
    drain->workers.reset();
    drain->blocking.reset();
    std::lock_guard lock(drain->mutex);
    drain->finished = true;
    if (drain->loop) QMetaObject::invokeMethod(drain->loop, &QEventLoop::quit, Qt::QueuedConnection);
  }).detach();
  QTimer::singleShot(limit, &loop, &QEventLoop::quit);
  {
    std::unique_lock lock(drain->mutex);
    if (drain->finished) return true;
  }
  loop.exec();
  std::lock_guard lock(drain->mutex);
  drain->loop = nullptr;
  return drain->finished;
}

}  // namespace moxlin::shell::qt
