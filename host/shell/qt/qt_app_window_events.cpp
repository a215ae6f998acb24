// Window creation and the life of a window as the window-event handler sees it.
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "bridge_script.hpp"
#include "guarded_call.hpp"
#include "launcher_badge.hpp"
#include "qt_app.hpp"
#include "web_page.hpp"
#include "webview_profile.hpp"

#ifdef MOXLIN_TEST_HOOKS
#include "load_timing.hpp"
#endif

namespace moxlin::shell::qt {
namespace {

// An address relative to the asset origin, or an absolute URL as given.
Result<QUrl> start_url(const AssetOrigin& origin, const std::string& address) {
  // A relative address such as "index.html" is resolved against the asset origin; an absolute one,
  // whatever its scheme, is used unchanged.
  const QUrl given(QString::fromStdString(address));
  if (!given.isValid()) return fail("The window address \"" + address + "\" is not valid.");
  if (!given.isRelative()) return given;
  // The trailing slash makes resolution put the relative path under the origin; without it QUrl
  // would replace the origin's last path segment.
  return QUrl(QString::fromStdString(origin.custom_form() + "/")).resolved(given);
}

// Called before the widget is shown, so changing the window flags does not hide and reshow a
// visible window.
void apply_options(WindowWidget& widget, const WindowOptions& options) {
  widget.setWindowTitle(QString::fromStdString(options.title));
  widget.setWindowFlag(Qt::FramelessWindowHint, !options.decorations);
  widget.setWindowFlag(Qt::WindowStaysOnTopHint, options.always_on_top);
  widget.resize(options.inner_size.width, options.inner_size.height);
  if (options.position) widget.move(options.position->x, options.position->y);
  if (options.min_inner_size) {
    widget.set_min_inner_size(QSize(options.min_inner_size->width, options.min_inner_size->height));
  }
  widget.set_resizable(options.resizable);
}

#ifdef MOXLIN_TEST_HOOKS
void report_first_load_of(QWebEnginePage& page, const std::string& label) {
  if (!load_timing_enabled()) return;
  // The single-shot connection reports only the page's first load; later navigations do not report
  // again.
  QObject::connect(&page, &QWebEnginePage::loadFinished, &page, [label](bool) { report_first_load(label); },
                   Qt::SingleShotConnection);
}
#endif

}  // namespace

std::shared_ptr<Window> QtApp::window(const std::string& label) { return find_window(label); }

// Returns a shared copy made under the lock, so the window stays alive for the caller even if it
// leaves the map afterwards.
std::shared_ptr<QtWindow> QtApp::find_window(const std::string& label) const {
  std::lock_guard lock(windows_mutex_);
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.window;
}

Result<std::shared_ptr<Window>> QtApp::create_window(const WindowOptions& options) {
  // Widgets and pages are made on the event loop's thread, whichever thread asks.
  return runtime_->run_on_event_loop([&] { return create_window_here(options); });
}

QWebEngineProfile& QtApp::webview_profile() {
  // Made with the first window, not at start: a second start of the program ends before any
  // window and so never opens the running instance's storage.
  if (!profile_) {
    // Kept as a member beside the profile, which is given only a raw pointer to it.
    scheme_handler_ = std::make_unique<AssetSchemeHandler>(*context_.assets, context_.csp, context_.origin);
    profile_ = make_webview_profile(dirs_, context_.origin.scheme, scheme_handler_.get());
  }
  return *profile_;
}

std::string QtApp::install_bridge(WebPage& page, const std::string& label) {
  // One token per bridged window; create_window_here stores it in the window's entry so
  // window_destroyed can revoke it.
  std::string token = ipc_->issue_token(label);
  QWebEngineScript script;
  script.setName(QStringLiteral("moxlin-bridge"));
  // Injected at document creation in the main world, so the bridge exists before the page's own
  // scripts run and is visible to them.
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  // Subframes never get the token; the script also checks the origin before it connects.
  script.setRunsOnSubFrames(false);
  const std::string source = bridge_script(context_.assets->fetch_shim_script, context_.assets->document_start_script,
                                           {.port = ipc_->port(),
                                            .token = token,
                                            .window_label = label,
                                            .asset_origin = context_.origin.custom_form()});
  script.setSourceCode(QString::fromStdString(source));
  page.scripts().insert(script);
  return token;
}

WindowWidget::Hooks QtApp::window_hooks(const std::string& label) {
  return {
      .allow_close =
          [this, label] {
            // On the way out every window goes, whatever the handler would say.
            if (exit_code_) return true;
            // The window closes only if prevent_close is still false after both handlers have run.
            bool prevent = false;
            dispatch(label, WindowEventKind::CloseRequested, &prevent);
            return !prevent;
          },
      .focus_changed =
          [this, label](bool focused) {
            dispatch(label, focused ? WindowEventKind::Focused : WindowEventKind::Blurred);
            // The page hears of its focus too; emit_to's failure when the window is already gone
            // is ignored.
            emit_to(label, "shell://window-focus", Json(focused));
          },
  };
}

Result<std::shared_ptr<Window>> QtApp::create_window_here(const WindowOptions& options) {
  if (options.label.empty()) return fail("A window needs a label.");
  if (find_window(options.label)) return fail("A window labelled \"" + options.label + "\" already exists.");
  if (!context_.assets) return fail("There is no embedded web application to show.");
  auto url = start_url(context_.origin, options.url);
  if (!url) return std::unexpected(url.error());

  auto* view = new QWebEngineView();
  auto* page = new WebPage(&webview_profile(),
                           {.navigation = options.navigation_policy,
                            .frame_navigation = options.frame_navigation_policy,
                            .permission = options.permission_policy,
                            .new_window = options.new_window_policy},
                           view);
  view->setPage(page);
  // An empty may_use_bridge means no window gets the bridge; otherwise it decides per label, and
  // unbridged windows keep an empty token.
  const bool bridged = context_.may_use_bridge && context_.may_use_bridge(options.label);
  const std::string token = bridged ? install_bridge(*page, options.label) : std::string();

  auto* widget = new WindowWidget(window_hooks(options.label));
  // Closing deletes the widget, which fires destroyed and so runs window_destroyed connected
  // below.
  widget->setAttribute(Qt::WA_DeleteOnClose);
  widget->hold(view);
  apply_options(*widget, options);

  auto window = std::make_shared<QtWindow>(options.label, *runtime_, widget, view,
                                           [identifier = context_.info.identifier](std::optional<std::int64_t> count) {
                                             return send_launcher_badge(identifier, count);
                                           });
  {
    std::lock_guard lock(windows_mutex_);
    // The entry is in the map before any signal is connected or the page loads, so early events
    // find it.
    windows_[options.label] = WindowEntry{window, token, options.event_handler};
  }
  QObject::connect(widget, &QObject::destroyed, [this, label = options.label] { window_destroyed(label); });
  // The page asking to close (window.close()) is a close request like any other.
  QObject::connect(page, &QWebEnginePage::windowCloseRequested, widget, &QWidget::close);
#ifdef MOXLIN_TEST_HOOKS
  report_first_load_of(*page, options.label);
#endif
  // Loading starts only after registration and the connections, so the first load and any close
  // request are observed.
  page->open_start_url(*url);
  if (options.visible) widget->show();
  return std::static_pointer_cast<Window>(window);
}

void QtApp::run_event_handlers(const WindowEntry& entry, WindowEvent& event) {
  // Both handlers share one event, so the window's own handler sees, and may overwrite, a
  // prevent_close the application's handler set.
  if (window_events_) call_guarded("The window-event handler", [&] { window_events_(*entry.window, event); });
  if (entry.event_handler) {
    call_guarded("A window's own event handler", [&] { entry.event_handler(*entry.window, event); });
  }
}

void QtApp::dispatch(const std::string& label, WindowEventKind kind, bool* prevent_close) {
  // The entry is copied out under the lock and the handlers run after it is released, since a
  // handler calling window() would otherwise lock windows_mutex_ a second time.
  std::optional<WindowEntry> entry;
  {
    std::lock_guard lock(windows_mutex_);
    const auto it = windows_.find(label);
    // An unknown label leaves *prevent_close as the caller set it, so allow_close then lets the
    // window close.
    if (it == windows_.end()) return;
    entry = it->second;
  }
  WindowEvent event{.kind = kind, .prevent_close = false};
  run_event_handlers(*entry, event);
  if (prevent_close) *prevent_close = event.prevent_close;
}

void QtApp::window_destroyed(const std::string& label) {
  std::optional<WindowEntry> entry;
  {
    std::lock_guard lock(windows_mutex_);
    const auto it = windows_.find(label);
    if (it == windows_.end()) return;
    // Moved out and erased under the lock, so the label is free again and window() returns null by
    // the time the Destroyed handlers run.
    entry = std::move(it->second);
    windows_.erase(it);
  }
  // The token issued in install_bridge goes with the window; unbridged windows have none to
  // revoke.
  if (!entry->token.empty()) ipc_->revoke_token(entry->token);
  WindowEvent event{.kind = WindowEventKind::Destroyed, .prevent_close = false};
  run_event_handlers(*entry, event);
}

}  // namespace moxlin::shell::qt
