#include "qt_app.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <cstdlib>

#include "private_folder.hpp"
#include "url_scheme_registration.hpp"

namespace moxlin::shell::qt {
namespace {

using namespace std::chrono_literals;

// How long the way out waits for background tasks before the process ends regardless.
constexpr auto kDrainLimit = 2000ms;

}  // namespace

QtApp::QtApp(Context context, std::vector<std::string> args, WindowEventHandler window_events)
    : context_(std::move(context)),
      args_(std::move(args)),
      window_events_(std::move(window_events)),
      dirs_(qt::xdg_base(process_environment()), context_.info.identifier),
      runtime_(std::make_unique<QtRuntime>()),
      opener_([this] { return private_folder(context_.info.identifier, dirs_.base().runtime_dir, QDir::tempPath().toStdString()); }),
      clipboard_(std::make_unique<QtClipboard>(*runtime_)),
      notifier_(std::make_unique<DbusNotifier>(context_.info.product_name)),
      deep_links_({}, [this](const std::vector<std::string>& links) { emit("deep-link://new-url", Json(links)); }) {
  IpcServer::Handlers handlers{
      .on_text = [this](const std::shared_ptr<core::Connection>& from,
                        std::string_view frame) { if (router_) router_->on_text(from, frame); },
      .on_binary = [this](const std::shared_ptr<core::Connection>& from,
                          std::span<const std::uint8_t> frame) { if (router_) router_->on_binary(from, frame); },
      .on_closed = [this](const core::Connection& from) { if (router_) router_->on_closed(from); },
  };
  ipc_ = std::make_unique<IpcServer>(*runtime_, context_.origin, std::move(handlers));
}

QtApp::~QtApp() { shut_down(); }

Status QtApp::start_bridge(core::RouterConfig config) {
  if (auto listening = ipc_->listen(); !listening) return listening;
  router_ = std::make_unique<core::IpcRouter>(*this, std::move(config));
  return {};
}

void QtApp::adopt_instance_guard(std::unique_ptr<InstanceGuard> guard) { instance_guard_ = std::move(guard); }

Status QtApp::emit(const std::string& event, const Json& payload) {
  ipc_->broadcast(core::event_frame(event, payload));
  return {};
}

Status QtApp::emit_to(const std::string& label, const std::string& event, const Json& payload) {
  if (!find_window(label)) return fail("There is no window labelled \"" + label + "\".");
  ipc_->send_to(label, core::event_frame(event, payload));
  return {};
}

void QtApp::exit(int code) {
  auto stop = [this, code] {
    if (exit_code_) return;  // the first request decides the code
    exit_code_ = code;
    close_all_windows();
    if (loop_running_) QCoreApplication::exit(code);
  };
  if (runtime_->on_event_loop()) {
    stop();
  } else {
    runtime_->post(stop);
  }
}

void QtApp::restart() {
  // The new process starts only once this one has let go of its lock and its webview storage
  // (see shut_down and the start routine); until then it would only hand its arguments back here.
  restart_requested_ = true;
  exit(0);
}

void QtApp::close_all_windows() {
  std::vector<std::shared_ptr<QtWindow>> windows;
  {
    std::lock_guard lock(windows_mutex_);
    for (const auto& [label, entry] : windows_) windows.push_back(entry.window);
  }
  // Hidden at once so the user sees the application go; destroyed when the loop has ended.
  for (const auto& window : windows) {
    if (WindowWidget* widget = window->widget()) widget->hide();
  }
}

int QtApp::exec() {
  if (exit_code_) return *exit_code_;
  loop_running_ = true;
  const int code = QApplication::exec();
  loop_running_ = false;
  return exit_code_.value_or(code);
}

bool QtApp::shut_down() {
  if (shut_down_) return drained_;
  shut_down_ = true;
  tray_.reset();
  std::vector<QPointer<WindowWidget>> widgets;
  {
    std::lock_guard lock(windows_mutex_);
    for (const auto& [label, entry] : windows_) widgets.emplace_back(entry.window->widget());
  }
  // Each deletion reports Destroyed to the window-event handler, hidden windows included.
  for (const auto& widget : widgets) delete widget.data();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  drained_ = runtime_->drain(kDrainLimit);
  if (drained_) {
    router_.reset();
    ipc_.reset();
    profile_.reset();
    instance_guard_.reset();
  }
  return drained_;
}

Status QtApp::build_tray(const TrayConfig& config) {
  return runtime_->run_on_event_loop([&]() -> Status {
    auto tray = Tray::build(config, QApplication::windowIcon(), context_.info.product_name);
    if (!tray) return std::unexpected(tray.error());
    tray_ = std::move(*tray);
    return {};
  });
}

std::string QtApp::executable_path() const {
  // Inside an AppImage the running file sits in a mount that changes every start; the image
  // itself is what the desktop must start again.
  if (const char* image = std::getenv("APPIMAGE"); image && QFileInfo(QString::fromLocal8Bit(image)).isAbsolute()) {
    return image;
  }
  return QCoreApplication::applicationFilePath().toStdString();
}

Status QtApp::register_url_scheme(const std::string& scheme) {
  return register_scheme_handler(SchemeRegistration{
      .scheme = scheme,
      .identifier = context_.info.identifier,
      .display_name = context_.info.product_name,
      .executable = executable_path(),
      .applications_dir = dirs_.applications_dir(),
      .mimeapps_list = dirs_.base().config_home / "mimeapps.list",
  });
}

}  // namespace moxlin::shell::qt
