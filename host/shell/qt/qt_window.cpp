/*
 * Each window operation is a small lambda handed to on_window, which runs it on the GUI thread
 * against the widget and its webview and turns a destroyed window into a failure that names its
 * label. Checks on arguments that need no Qt object run first, on the caller's thread, so a bad
 * argument fails without a trip to the event loop. The widget and view are held by QPointer, so
 * they read as null once Qt deletes them.
 */
#include "qt_window.hpp"

#include <QWindow>

#include <type_traits>

namespace moxlin::shell::qt {
namespace {

// The zoom range the webview engine accepts.
constexpr double kMinZoom = 0.25;
// The message in set_zoom spells out these bounds, so it must change with them.
constexpr double kMaxZoom = 5.0;

QSize to_qsize(Size size) { return {size.width, size.height}; }

}  // namespace

QtWindow::QtWindow(std::string label, Runtime& runtime, WindowWidget* widget, QWebEngineView* view, BadgeSender badge)
    : label_(std::move(label)), runtime_(runtime), widget_(widget), view_(view), badge_(std::move(badge)) {}

template <class Operation>
auto QtWindow::on_window(Operation operation) const {
  using R = std::invoke_result_t<Operation, WindowWidget&, QWebEngineView&>;
  // The lambda captures operation and this by reference, which relies on run_on_event_loop not
  // returning before the lambda has run.
  return runtime_.run_on_event_loop([&]() -> R {
    // Both pointers are checked on the GUI thread, where the widgets live, so neither can vanish
    // between this check and the operation.
    if (!widget_ || !view_) return fail("The window \"" + label_ + "\" no longer exists.");
    return operation(*widget_, *view_);
  });
}

Status QtWindow::show() {
  return on_window([](WindowWidget& w, QWebEngineView&) -> Status {
    w.show();
    return {};
  });
}

Status QtWindow::hide() {
  return on_window([](WindowWidget& w, QWebEngineView&) -> Status {
    w.hide();
    return {};
  });
}

Status QtWindow::unminimize() {
  return on_window([](WindowWidget& w, QWebEngineView&) -> Status {
    // Only the minimized bit is cleared, so a window minimized from maximized comes back
    // maximized: Minimized|Maximized becomes Maximized.
    if (w.isMinimized()) w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
    return {};
  });
}

Status QtWindow::set_focus() {
  return on_window([](WindowWidget& w, QWebEngineView&) -> Status {
    w.raise();
    w.activateWindow();
    return {};
  });
}

Status QtWindow::close() {
  // A request like the frame's close button: the window-event handler may turn it down.
  return on_window([](WindowWidget& w, QWebEngineView&) -> Status {
    w.close();
    return {};
  });
}

Status QtWindow::start_dragging() {
  return on_window([this](WindowWidget& w, QWebEngineView&) -> Status {
    // windowHandle() is null while the widget has no native window, and startSystemMove() returns
    // false where the platform cannot start a move; both give the same failure.
    QWindow* native = w.windowHandle();
    if (!native || !native->startSystemMove()) return fail("The window \"" + label_ + "\" could not be moved.");
    return {};
  });
}

Status QtWindow::set_inner_size(Size size) {
  if (size.width <= 0 || size.height <= 0) return fail("A window size must be positive.");
  return on_window([size](WindowWidget& w, QWebEngineView&) -> Status {
    w.set_inner_size(to_qsize(size));
    return {};
  });
}

Status QtWindow::set_min_inner_size(std::optional<Size> size) {
  // Unlike set_inner_size, zero is allowed here, and no size at all is passed on as QSize(0, 0).
  if (size && (size->width < 0 || size->height < 0)) return fail("A minimum window size cannot be negative.");
  return on_window([size](WindowWidget& w, QWebEngineView&) -> Status {
    w.set_min_inner_size(size ? to_qsize(*size) : QSize(0, 0));
    return {};
  });
}

Status QtWindow::set_decorations(bool decorations) {
  return on_window([decorations](WindowWidget& w, QWebEngineView&) -> Status {
    w.set_flag(Qt::FramelessWindowHint, !decorations);
    return {};
  });
}

Status QtWindow::set_always_on_top(bool on_top) {
  return on_window([on_top](WindowWidget& w, QWebEngineView&) -> Status {
    w.set_flag(Qt::WindowStaysOnTopHint, on_top);
    return {};
  });
}

Status QtWindow::set_badge_count(std::optional<std::int64_t> count) {
  if (count && *count < 0) return fail("A badge count cannot be negative.");
  // The count belongs to the application's launcher entry, not to this window; the window only
  // has to exist for the call to make sense.
  if (auto alive = on_window([](WindowWidget&, QWebEngineView&) -> Status { return {}; }); !alive) return alive;
  return badge_ ? badge_(count) : Status{};
}

Status QtWindow::set_zoom(double factor) {
  // The negated range test also rejects NaN, for which both comparisons are false; 0.25 and 5
  // themselves pass.
  if (!(factor >= kMinZoom && factor <= kMaxZoom)) return fail("The zoom factor must be between 0.25 and 5.");
  return on_window([factor](WindowWidget&, QWebEngineView& view) -> Status {
    view.setZoomFactor(factor);
    return {};
  });
}

Result<Size> QtWindow::inner_size() const {
  return on_window([](WindowWidget& w, QWebEngineView&) -> Result<Size> { return Size{w.width(), w.height()}; });
}

Result<bool> QtWindow::is_visible() const {
  return on_window([](WindowWidget& w, QWebEngineView&) -> Result<bool> { return w.isVisible(); });
}

Result<bool> QtWindow::is_focused() const {
  return on_window([](WindowWidget& w, QWebEngineView&) -> Result<bool> { return w.isActiveWindow(); });
}

Result<std::string> QtWindow::title() const {
  return on_window([](WindowWidget& w, QWebEngineView&) -> Result<std::string> { return w.windowTitle().toStdString(); });
}

Result<std::string> QtWindow::url() const {
  return on_window([](WindowWidget&, QWebEngineView& view) -> Result<std::string> {
    // FullyEncoded percent-encodes every character not allowed raw in a URL, non-ASCII included.
    return view.url().toString(QUrl::FullyEncoded).toStdString();
  });
}

}  // namespace moxlin::shell::qt
