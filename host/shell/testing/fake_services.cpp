/*
 * Implements the recording fakes of the operating-system services. The opener and notifier log
 * each request under their own mutex and can be told to fail, the clipboard hands out a preset
 * image, and FakeDirs creates a scratch tree on construction and removes it on destruction.
 * Private hand-offs share a counter with their opener, so tests can see how many are still held.
 */
#include "testing/fake_services.hpp"

#include <stdlib.h>

#include <stdexcept>

namespace moxlin::shell::testing {

// The entry is appended before `fail` is checked, so a failed open still appears in `opened`.
Status FakeOpener::record(std::string entry) {
  std::lock_guard lock(mutex_);
  opened.push_back(std::move(entry));
  if (fail) return moxlin::shell::fail("The fake opener was told to fail.");
  return {};
}

Status FakeOpener::open(const std::string& url) { return record(url); }

namespace {

class FakeHandOff final : public PrivateHandOff {
 public:
  // The counter is shared, so it stays valid even if a hand-off outlives its opener, and it drops
  // when the host releases the hand-off.
  explicit FakeHandOff(std::shared_ptr<std::atomic<int>> held) : held_(std::move(held)) { ++*held_; }
  ~FakeHandOff() override { --*held_; }

 private:
  std::shared_ptr<std::atomic<int>> held_;
};

}  // namespace

Result<std::unique_ptr<PrivateHandOff>> FakeOpener::open_privately(const std::string& url) {
  if (auto recorded = record("privately:" + url); !recorded) return std::unexpected(recorded.error());
  return std::make_unique<FakeHandOff>(held_);
}
Status FakeOpener::open_settings_panel(const std::string& panel) { return record("settings:" + panel); }

Result<ClipboardImage> FakeClipboard::read_image() {
  if (!image) return fail("no image");
  return *image;
}

Status FakeNotifier::send(const Notification& n) {
  std::lock_guard lock(mutex_);
  // Unlike the opener, a failing notifier records nothing.
  if (fail) return moxlin::shell::fail("The fake notifier was told to fail.");
  sent.push_back(n);
  return {};
}

void FakeNotifier::on_action(std::function<void(const Notification&)> handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

// The handler is copied under the lock and called outside it, so a handler that calls on_action or
// send does not block on the same mutex.
void FakeNotifier::click(const Notification& n) {
  std::function<void(const Notification&)> handler;
  {
    std::lock_guard lock(mutex_);
    handler = handler_;
  }
  if (handler) handler(n);
}

FakeDirs::FakeDirs() {
  // mkdtemp overwrites the trailing XXXXXX in place, so afterwards the buffer holds the created
  // directory's path.
  std::string pattern = (std::filesystem::temp_directory_path() / "moxlin-fake-XXXXXX").string();
  // A test fixture that cannot make its scratch directory cannot run at all.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("could not create a temporary directory");
  root_ = pattern;
  for (const auto& dir : {log_dir(), data_dir(), cache_dir(), applications_dir()}) {
    std::filesystem::create_directories(dir);
  }
}

FakeDirs::~FakeDirs() {
  // Removal errors are dropped, since a destructor has no way to report them.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

}  // namespace moxlin::shell::testing
