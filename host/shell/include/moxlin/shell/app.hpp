#pragma once
// The application: a builder that collects plugins, managed state, the setup sequence, the
// window-event handler and the command table, and the handle every command and plugin receives.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "moxlin/shell/assets.hpp"
#include "moxlin/shell/ipc.hpp"
#include "moxlin/shell/result.hpp"
#include "moxlin/shell/runtime.hpp"
#include "moxlin/shell/services.hpp"
#include "moxlin/shell/window.hpp"

namespace moxlin::shell {

struct AppInfo {
  std::string product_name;  // window titles, tray texts, log file name
  std::string version;
  std::string identifier;    // keys per-user directories and the single-instance lock
};

// Whether this platform's webview serves and reports the application's origin in the http form
// as well. WebView2 does ("http://<scheme>.localhost" is answered by the host there). Qt WebEngine
// does not: on Linux that address is whatever listens on loopback port 80, any local user's server.
#ifdef _WIN32
inline constexpr bool kWebviewServesHttpForm = true;
#else
inline constexpr bool kWebviewServesHttpForm = false;
#endif

// The origin the embedded web application is served from: the custom-scheme form
// "<scheme>://localhost", and on platforms whose webview also serves it there, the http form
// "http://<scheme>.localhost".
struct AssetOrigin {
  std::string scheme = "app";
  bool http_form_is_ours = kWebviewServesHttpForm;
  std::string custom_form() const { return scheme + "://localhost"; }
  std::string http_form() const { return "http://" + scheme + ".localhost"; }
  // `origin` is a serialised origin ("scheme://host[:port]", no trailing slash).
  bool is_ours(std::string_view origin) const {
    return origin == custom_form() || (http_form_is_ours && origin == http_form());
  }
};

// Process-wide singletons handed to commands by type.
class StateRegistry {
 public:
  template <class T>
  void manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    values_[std::type_index(typeid(T))] = std::move(value);
  }
  template <class T>
  T& get() {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    if (it == values_.end()) {
      // A programming error the start routine rules out: never a user-reachable path.
      std::fputs("state() called before manage() for a type that was never registered\n", stderr);
      std::abort();
    }
    return *static_cast<T*>(it->second.get());
  }

 private:
  std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> values_;
};

// The deep links of the most recent delivery (the process's own arguments first).
class DeepLinks {
 public:
  virtual ~DeepLinks() = default;
  virtual std::optional<std::vector<std::string>> current() const = 0;
  // Records the links of `args` that use a configured scheme; when there is at least one, makes
  // them current and notifies the pages. Returns the links found.
  virtual std::vector<std::string> deliver(const std::vector<std::string>& args, bool notify) = 0;
};

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  virtual const AppInfo& info() const = 0;
  virtual const AssetOrigin& asset_origin() const = 0;
  // The process's command-line arguments, the program path first.
  virtual const std::vector<std::string>& process_args() const = 0;

  // Windows: lookups are safe from any thread; creation runs on the event-loop thread.
  virtual std::shared_ptr<Window> window(const std::string& label) = 0;
  virtual Result<std::shared_ptr<Window>> create_window(const WindowOptions&) = 0;

  // Events: to every webview, or to the webview of one window.
  virtual Status emit(const std::string& event, const Json& payload) = 0;
  virtual Status emit_to(const std::string& label, const std::string& event, const Json& payload) = 0;

  virtual void exit(int code) = 0;
  virtual void restart() = 0;

  virtual Runtime& runtime() = 0;
  virtual UrlOpener& opener() = 0;
  virtual Clipboard& clipboard() = 0;
  virtual Notifier& notifier() = 0;
  virtual const Dirs& dirs() const = 0;
  virtual DeepLinks& deep_links() = 0;

  virtual Status build_tray(const TrayConfig&) = 0;
  // Registers `scheme` with the desktop for the current user, pointing at this executable.
  virtual Status register_url_scheme(const std::string& scheme) = 0;

  StateRegistry& state() { return state_; }

 private:
  StateRegistry state_;
};

// A plugin adds a service and, optionally, shell commands named "plugin:<name>|<command>".
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string name() const = 0;
  // Runs while the application is built, in registration order, before the setup sequence.
  virtual Status initialize(AppHandle&) = 0;
  virtual CommandTable commands() { return {}; }
};

using SecondInstanceHandler =
    std::function<void(AppHandle&, const std::vector<std::string>& args, const std::string& cwd)>;

// Plugins. The single-instance plugin is the platform's; the others are portable.
std::unique_ptr<Plugin> single_instance_plugin(SecondInstanceHandler);
std::unique_ptr<Plugin> deep_link_plugin(std::vector<std::string> schemes);
std::unique_ptr<Plugin> notification_plugin();
std::unique_ptr<Plugin> process_plugin();
struct UpdaterSettings {
  std::string endpoint;
  std::string public_key;
  // Redirects of the update endpoint and the downloads may lead to plain http only in builds for
  // a service on this machine; otherwise to https alone.
  bool follow_http_redirects = false;
};
std::unique_ptr<Plugin> updater_plugin(UpdaterSettings);

// Everything fixed at build time that the backend needs to build the application.
struct Context {
  AppInfo info;
  AssetOrigin origin;
  const AssetTable* assets = nullptr;
  CspConfig csp;
  WindowOptions main_window;  // the one configured window; every other window is made in code
  // Labels whose main-frame pages of the asset origin get the host's and the allowed shell commands.
  std::function<bool(const std::string& label)> may_use_bridge;
};

class Builder {
 public:
  Builder& plugin(std::unique_ptr<Plugin> p) {
    plugins_.push_back(std::move(p));
    return *this;
  }
  template <class T>
  Builder& manage(std::shared_ptr<T> value) {
    managers_.push_back([value](AppHandle& app) { app.state().manage<T>(value); });
    return *this;
  }
  Builder& setup(std::function<Status(AppHandle&)> f) {
    setup_ = std::move(f);
    return *this;
  }
  Builder& on_window_event(WindowEventHandler h) {
    window_events_ = std::move(h);
    return *this;
  }
  Builder& commands(CommandTable table) {
    commands_ = std::move(table);
    return *this;
  }

  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::vector<std::function<void(AppHandle&)>> managers_;
  std::function<Status(AppHandle&)> setup_;
  WindowEventHandler window_events_;
  CommandTable commands_;
};

// Builds the application on this platform's backend and runs its event loop. A build failure
// (a plugin, the setup sequence) comes back as an error before any event is processed; otherwise
// the value is the exit code passed to AppHandle::exit.
Result<int> run(Builder builder, Context context, int argc, char** argv);

}  // namespace moxlin::shell
