#pragma once
// The application handle of the Qt backend: windows by label, events to pages, the run time, the
// operating-system services, tray and scheme registration, and the way the event loop ends.
#include <QWebEngineProfile>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "asset_scheme.hpp"
#include "core/deep_link_registry.hpp"
#include "core/ipc_router.hpp"
#include "dbus_notifier.hpp"
#include "ipc_server.hpp"
#include "moxlin/shell/app.hpp"
#include "qt_clipboard.hpp"
#include "qt_runtime.hpp"
#include "qt_window.hpp"
#include "single_instance.hpp"
#include "tray.hpp"
#include "xdg_dirs.hpp"
#include "xdg_opener.hpp"

namespace moxlin::shell::qt {

class QtApp final : public AppHandle {
 public:
  // On the GUI thread, once the Qt application object exists.
  QtApp(Context context, std::vector<std::string> args, WindowEventHandler window_events);
  ~QtApp() override;
  QtApp(const QtApp&) = delete;
  QtApp& operator=(const QtApp&) = delete;

  const AppInfo& info() const override { return context_.info; }
  const AssetOrigin& asset_origin() const override { return context_.origin; }
  const std::vector<std::string>& process_args() const override { return args_; }

  std::shared_ptr<Window> window(const std::string& label) override;
  Result<std::shared_ptr<Window>> create_window(const WindowOptions& options) override;

  Status emit(const std::string& event, const Json& payload) override;
  Status emit_to(const std::string& label, const std::string& event, const Json& payload) override;

  void exit(int code) override;
  void restart() override;

  Runtime& runtime() override { return *runtime_; }
  UrlOpener& opener() override { return opener_; }
  Clipboard& clipboard() override { return *clipboard_; }
  Notifier& notifier() override { return *notifier_; }
  const Dirs& dirs() const override { return dirs_; }
  DeepLinks& deep_links() override { return deep_links_; }

  Status build_tray(const TrayConfig& config) override;
  Status register_url_scheme(const std::string& scheme) override;

  // --- for the backend's start routine and its own plugins ---
  const XdgBase& xdg_base() const { return dirs_.base(); }
  // Starts the IPC server and routes what pages send to `config`'s commands.
  Status start_bridge(core::RouterConfig config);
  void adopt_instance_guard(std::unique_ptr<InstanceGuard> guard);
  // Runs the event loop until exit() (at once when exit() came before it); the exit code.
  int exec();
  bool restart_requested() const { return restart_requested_.load(); }
  // Closes every window and ends the pools. False when some pool task would not finish: the
  // caller must then end the process without destroying this object.
  bool shut_down();

 private:
  struct WindowEntry {
    std::shared_ptr<QtWindow> window;
    std::string token;  // empty for windows without the bridge
    WindowEventHandler event_handler;  // the window's own, if it has one
  };

  Result<std::shared_ptr<Window>> create_window_here(const WindowOptions& options);
  QWebEngineProfile& webview_profile();
  WindowWidget::Hooks window_hooks(const std::string& label);
  // Gives the page the document-start script with a fresh token; the token.
  std::string install_bridge(class WebPage& page, const std::string& label);
  std::shared_ptr<QtWindow> find_window(const std::string& label) const;
  void dispatch(const std::string& label, WindowEventKind kind, bool* prevent_close = nullptr);
  // The application's handler, then the window's own.
  void run_event_handlers(const WindowEntry& entry, WindowEvent& event);
  void window_destroyed(const std::string& label);
  void close_all_windows();
  std::string executable_path() const;

  Context context_;
  std::vector<std::string> args_;
  WindowEventHandler window_events_;
  XdgDirs dirs_;
  std::unique_ptr<QtRuntime> runtime_;
  XdgOpener opener_;
  std::unique_ptr<QtClipboard> clipboard_;
  std::unique_ptr<DbusNotifier> notifier_;
  core::DeepLinkRegistry deep_links_;
  std::unique_ptr<AssetSchemeHandler> scheme_handler_;
  std::unique_ptr<QWebEngineProfile> profile_;
  std::unique_ptr<IpcServer> ipc_;
  std::unique_ptr<core::IpcRouter> router_;
  mutable std::mutex windows_mutex_;
  std::map<std::string, WindowEntry> windows_;
  std::unique_ptr<Tray> tray_;
  std::unique_ptr<InstanceGuard> instance_guard_;
  std::atomic<bool> restart_requested_{false};

  // GUI-thread state of the way out.
  std::optional<int> exit_code_;
  bool loop_running_ = false;
  bool shut_down_ = false;
  bool drained_ = false;
};

}  // namespace moxlin::shell::qt
