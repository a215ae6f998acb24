#pragma once
// A window of the fake backend: records every operation and keeps the state a real window would.
#include <set>
#include <string>
#include <vector>

#include "moxlin/shell/runtime.hpp"
#include "moxlin/shell/window.hpp"

namespace moxlin::shell::testing {

// Like a real backend, operations called off the event loop are forwarded to it and wait, so a
// background task touching a window needs the test thread to run posted work (invoke does).
// Read the public state on the test thread.
class FakeWindow final : public Window {
 public:
  FakeWindow(WindowOptions options, Runtime& runtime);

  const std::string& label() const override { return options.label; }

  Status show() override;
  Status hide() override;
  Status unminimize() override;
  Status set_focus() override;
  // Records the request only; FakeApp::fire_window_event runs the window-event handler.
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

  // From now on the named operation ("set_decorations", "is_focused", ...) fails; the call is
  // still recorded in `operations`.
  void fail_operation(std::string name);

  WindowOptions options;
  bool visible;
  bool focused = false;
  bool minimized = false;
  bool closed_request = false;
  bool destroyed = false;
  Size size;
  std::optional<Size> min_size;
  bool decorations;
  bool always_on_top;
  std::optional<std::int64_t> badge;
  double zoom = 1.0;
  std::string current_url;  // what url() answers; starts as options.url
  // Every state-changing call in order, failed ones included: "show", "set_decorations(false)",
  // "set_inner_size(400x300)", "set_min_inner_size(none)", "set_badge_count(3)", "set_zoom(1.5)".
  std::vector<std::string> operations;

 private:
  Status change(const std::string& operation, const std::function<void()>& apply);
  template <class T>
  Result<T> query(const std::string& name, const std::function<T()>& read) const;
  Status refusal(const std::string& operation) const;

  Runtime& runtime_;
  std::set<std::string> failing_;
};

}  // namespace moxlin::shell::testing
