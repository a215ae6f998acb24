#pragma once
// An in-process backend for unit tests. Build it with the host's Builder, then drive commands as a
// page of a given window would and read what the host did: windows, events, opened addresses,
// notifications, tray, registered schemes, exit and restart requests.
//
// The thread that constructs the FakeApp is its event loop: call build, invoke and the other
// members from that thread.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/deep_link_registry.hpp"
#include "core/ipc_router.hpp"
#include "moxlin/shell/app.hpp"
#include "testing/fake_runtime.hpp"
#include "testing/fake_services.hpp"
#include "testing/fake_window.hpp"
#include "testing/page_inbox.hpp"

namespace moxlin::shell::testing {

struct EmittedEvent {
  std::optional<std::string> target_label;  // empty: to every webview
  std::string event;
  Json payload;
};

class FakeApp final : public AppHandle {
 public:
  explicit FakeApp(Context context = default_context(), std::vector<std::string> process_args = {"moxlin-desktop"});
  ~FakeApp() override;
  FakeApp(const FakeApp&) = delete;
  FakeApp& operator=(const FakeApp&) = delete;

  // Product "Moxlin", version "1.0.35", identifier "app.moxlin.desktop.test", main window "main"
  // on "/signin" (1280x840, at least 800x600), bridge for "main" and "call-*".
  static Context default_context();

  // What run() does before its event loop: plugins' initialize in order, managed state, the main
  // window, the setup sequence; then commands reach the host's table and the shell's.
  Status build(Builder builder);

  // A call from a page of window `label` (origin: the asset origin unless given). Runs posted
  // work while it waits; an unanswered reply means the host sent nothing and has nothing left
  // running that could.
  PageReply invoke(const std::string& label, const std::string& command, Json args,
                   std::optional<std::string> origin = std::nullopt);
  // A raw-body call as the page sends it: the header, then the body in frames of at most
  // kBodyFrameBytes.
  PageReply invoke_raw(const std::string& label, const std::string& command, std::span<const std::uint8_t> body,
                       std::map<std::string, std::string> headers);
  static constexpr std::size_t kBodyFrameBytes = 1024 * 1024;

  // The halves of invoke_raw, for tests that act while the body is arriving: the header
  // announcing `size` bytes, then body frames; the call's reply comes through wait_reply.
  std::int64_t start_invoke_raw(const std::string& label, const std::string& command, std::size_t size,
                                std::map<std::string, std::string> headers);
  void send_body_frame(const std::string& label, std::span<const std::uint8_t> frame);
  // A raw-body command called with `body` as JSON in place of bytes, with headers.
  PageReply invoke_json_in_place_of_body(const std::string& label, const std::string& command, Json body,
                                         std::map<std::string, std::string> headers);
  // The page's socket closed (what the backend reports to the router).
  void close_page(const std::string& label);

  // The two halves of invoke, for tests that act while a call is still running.
  std::int64_t start_invoke(const std::string& label, const std::string& command, Json args,
                            std::optional<std::string> origin = std::nullopt);
  PageReply wait_reply(std::int64_t id, std::chrono::milliseconds limit = std::chrono::seconds(10));

  // Frames the pages received on a channel, in arrival order: {"channel","index","message"},
  // {"channel","index","end":true}, or for bytes {"channel","index","bytes": <JSON binary>}.
  std::vector<Json> channel_messages(std::uint32_t channel_id);

  // Runs the builder's window-event handler for that window, then the window's own.
  // Focused/Blurred also update the window's focus and send "shell://window-focus" to it;
  // Destroyed removes the window and cuts its pages off (channel sends to them report false).
  WindowEvent fire_window_event(const std::string& label, WindowEventKind kind);

  // A second start of the program: deep_links().deliver(args, true), then the single-instance
  // plugin's handler.
  void simulate_second_instance(std::vector<std::string> args, std::string cwd);

  void run_posted();  // runs tasks posted to the "event loop" (this thread)

  FakeWindow* fake_window(const std::string& label);
  const Context& context() const { return context_; }
  const FakeDirs& fake_dirs() const { return dirs_; }

  // AppHandle
  const AppInfo& info() const override { return context_.info; }
  const AssetOrigin& asset_origin() const override { return context_.origin; }
  const std::vector<std::string>& process_args() const override { return process_args_; }
  std::shared_ptr<Window> window(const std::string& label) override;
  Result<std::shared_ptr<Window>> create_window(const WindowOptions&) override;
  Status emit(const std::string& event, const Json& payload) override;
  Status emit_to(const std::string& label, const std::string& event, const Json& payload) override;
  void exit(int code) override;
  void restart() override;
  Runtime& runtime() override { return runtime_; }
  UrlOpener& opener() override { return opener_fake; }
  Clipboard& clipboard() override { return clipboard_fake; }
  Notifier& notifier() override { return notifier_fake; }
  const Dirs& dirs() const override { return dirs_; }
  DeepLinks& deep_links() override { return deep_links_; }
  Status build_tray(const TrayConfig&) override;
  Status register_url_scheme(const std::string& scheme) override;

  // Called by the fake's single-instance plugin.
  void set_second_instance_handler(SecondInstanceHandler handler) { second_instance_ = std::move(handler); }

  FakeOpener opener_fake;
  FakeClipboard clipboard_fake;
  FakeNotifier notifier_fake;
  std::vector<EmittedEvent> events;
  std::vector<std::string> plugin_order;
  std::optional<TrayConfig> tray;
  std::vector<std::string> registered_schemes;
  std::optional<int> exit_code;
  int restarts = 0;
  bool fail_create_window = false;
  bool fail_register_scheme = false;
  bool fail_tray = false;

 private:
  std::shared_ptr<FakeConnection> page(const std::string& label, const std::string& origin);
  void record_event(std::optional<std::string> target, const std::string& event, const Json& payload);

  Context context_;
  std::vector<std::string> process_args_;
  Wakeup wakeup_;
  FakeDirs dirs_;
  std::shared_ptr<PageInbox> inbox_;
  core::DeepLinkRegistry deep_links_;
  std::mutex mutex_;  // windows, pages, events, exit and restart requests
  std::map<std::string, std::shared_ptr<FakeWindow>> windows_;
  std::vector<std::shared_ptr<FakeWindow>> destroyed_windows_;  // keeps tests' pointers valid
  std::map<std::pair<std::string, std::string>, std::shared_ptr<FakeConnection>> pages_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  WindowEventHandler window_events_;
  SecondInstanceHandler second_instance_;
  std::unique_ptr<core::IpcRouter> router_;
  std::int64_t next_call_id_ = 1;
  // Last, so it is destroyed first: its pools are drained and joined while everything their
  // tasks may touch still exists.
  FakeRuntime runtime_;
};

}  // namespace moxlin::shell::testing
