#pragma once
// The top-level widget of one shell window: it holds the webview and reports the close requests
// and focus changes the window manager sends it.
#include <QWidget>

#include <functional>

class QWebEngineView;

namespace moxlin::shell::qt {

class WindowWidget final : public QWidget {
 public:
  struct Hooks {
    // Asked for every close request; false keeps the window open.
    std::function<bool()> allow_close;
    std::function<void(bool focused)> focus_changed;
  };

  explicit WindowWidget(Hooks hooks);
  // Destruction hides the widget, which must not reach the hooks of a window already going away.
  ~WindowWidget() override { hooks_ = {}; }
  void hold(QWebEngineView* view);

  // Window flags that, when changed, make Qt recreate the native window and hide it; the
  // visibility and position are put back.
  void set_flag(Qt::WindowType flag, bool on);
  // Without resizing, the inner size is pinned to whatever size the window is given; the minimum
  // is kept and applies again once the window is resizable.
  void set_resizable(bool resizable);
  void set_inner_size(QSize size);
  void set_min_inner_size(QSize size);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  Hooks hooks_;
  bool resizable_ = true;
  QSize min_inner_size_{0, 0};
};

}  // namespace moxlin::shell::qt
