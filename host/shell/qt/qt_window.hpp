#pragma once
// A shell window on Qt: every operation runs on the GUI thread (called from elsewhere it is
// forwarded there and waited for) and fails with a sentence once the window is gone.
#include <QPointer>
#include <QWebEngineView>

#include <functional>
#include <string>

#include "moxlin/shell/runtime.hpp"
#include "moxlin/shell/window.hpp"
#include "window_widget.hpp"

namespace moxlin::shell::qt {

class QtWindow final : public Window {
 public:
  using BadgeSender = std::function<Status(std::optional<std::int64_t>)>;

  QtWindow(std::string label, Runtime& runtime, WindowWidget* widget, QWebEngineView* view, BadgeSender badge);

  const std::string& label() const override { return label_; }

  Status show() override;
  Status hide() override;
  Status unminimize() override;
  Status set_focus() override;
  Status close() override;
  Status start_dragging() override;

  Status set_inner_size(Size) override;
  Status set_min_inner_size(std::optional<Size>) override;
  Status set_decorations(bool) override;
  Status set_always_on_top(bool) override;
  Status set_badge_count(std::optional<std::int64_t>) override;
  Status set_zoom(double factor) override;

  Result<Size> inner_size() const override;
  Result<bool> is_visible() const override;
  Result<bool> is_focused() const override;
  Result<std::string> title() const override;
  Result<std::string> url() const override;

  // The widget and its webview, for the backend's own bookkeeping on the GUI thread; null once
  // destroyed.
  WindowWidget* widget() const { return widget_; }
  QWebEngineView* view() const { return view_; }

 private:
  // Runs `operation(widget, view)` on the GUI thread, or fails when the window is gone.
  template <class Operation>
  auto on_window(Operation operation) const;

  std::string label_;
  Runtime& runtime_;
  QPointer<WindowWidget> widget_;
  QPointer<QWebEngineView> view_;
  BadgeSender badge_;
};

}  // namespace moxlin::shell::qt
