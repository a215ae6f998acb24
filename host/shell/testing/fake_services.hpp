#pragma once
// The fake's operating-system services: each records what the host asked of it and can be told
// to fail. Background tasks may call them, so recording is locked; read the records after the
// call that caused them has been answered.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "moxlin/shell/services.hpp"

namespace moxlin::shell::testing {

class FakeOpener final : public UrlOpener {
 public:
  // Each records the request first (settings panels as "settings:<panel>", private hand-offs as
  // "privately:<url>"), then honours `fail`.
  Status open(const std::string& url) override;
  Result<std::unique_ptr<PrivateHandOff>> open_privately(const std::string& url) override;
  Status open_settings_panel(const std::string& panel) override;

  // Private hand-offs given out and not yet dropped.
  int private_hand_offs_held() const { return *held_; }

  std::vector<std::string> opened;
  bool fail = false;

 private:
  Status record(std::string entry);
  std::mutex mutex_;
  std::shared_ptr<std::atomic<int>> held_ = std::make_shared<std::atomic<int>>(0);
};

class FakeClipboard final : public Clipboard {
 public:
  Result<ClipboardImage> read_image() override;  // empty `image`: the error "no image"
  std::optional<ClipboardImage> image;
};

class FakeNotifier final : public Notifier {
 public:
  bool permission_granted() override { return granted; }
  Status send(const Notification& n) override;  // records it, or fails when `fail` is set
  void on_action(std::function<void(const Notification&)> handler) override;

  // The user clicked `n`: runs the handler the host installed, as the event loop would.
  void click(const Notification& n);

  std::vector<Notification> sent;
  bool granted = true;
  bool fail = false;

 private:
  std::mutex mutex_;
  std::function<void(const Notification&)> handler_;
};

// Per-user directories under a fresh temporary directory, removed with the fake.
class FakeDirs final : public Dirs {
 public:
  FakeDirs();
  ~FakeDirs() override;
  FakeDirs(const FakeDirs&) = delete;
  FakeDirs& operator=(const FakeDirs&) = delete;

  std::filesystem::path log_dir() const override { return root_ / "log"; }
  std::filesystem::path data_dir() const override { return root_ / "data"; }
  std::filesystem::path cache_dir() const override { return root_ / "cache"; }
  std::filesystem::path applications_dir() const override { return root_ / "applications"; }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace moxlin::shell::testing
