/*
 * Implements a window that records its calls and keeps its state in plain fields. Every setter
 * goes through change, which runs on the event loop through the runtime. There it appends the
 * operation's text, checks whether that operation was made to fail, and only then applies the new
 * state. Getters go through query, which checks the same failure set but records nothing. A
 * failure is matched by the part of an operation's text before its opening parenthesis.
 */
#include "testing/fake_window.hpp"

#include <sstream>

namespace moxlin::shell::testing {
namespace {

// "set_zoom(1.5)" becomes "set_zoom". A name with no parenthesis comes back whole, since find
// yields npos and substr takes the rest.
std::string base_name(const std::string& operation) { return operation.substr(0, operation.find('(')); }

std::string describe(std::optional<Size> size) {
  // A 400 by 300 size becomes "400x300", and nullopt becomes "none".
  return size ? std::to_string(size->width) + "x" + std::to_string(size->height) : "none";
}

std::string describe(bool flag) { return flag ? "true" : "false"; }

// Default stream formatting gives "1.5" for 1.5 and "1" for 1.0.
std::string describe(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace

FakeWindow::FakeWindow(WindowOptions opts, Runtime& runtime)
    : options(std::move(opts)),
      visible(options.visible),
      size(options.inner_size),
      min_size(options.min_inner_size),
      decorations(options.decorations),
      always_on_top(options.always_on_top),
      current_url(options.url),
      runtime_(runtime) {}

Status FakeWindow::refusal(const std::string& operation) const {
  if (failing_.contains(base_name(operation))) return fail("The window refused " + base_name(operation) + ".");
  return {};
}

Status FakeWindow::change(const std::string& operation, const std::function<void()>& apply) {
  // Recording, the refusal check and apply all run inside the event-loop task, so the public
  // fields are written only on that thread.
  return runtime_.run_on_event_loop([&]() -> Status {
    operations.push_back(operation);
    // A refused call stays in `operations` but leaves the state unchanged.
    if (auto refused = refusal(operation); !refused) return refused;
    apply();
    return {};
  });
}

template <class T>
Result<T> FakeWindow::query(const std::string& name, const std::function<T()>& read) const {
  return runtime_.run_on_event_loop([&]() -> Result<T> {
    // Queries never appear in `operations`; they are only checked against the failure set.
    if (auto refused = refusal(name); !refused) return std::unexpected(refused.error());
    return read();
  });
}

Status FakeWindow::show() { return change("show", [this] { visible = true; }); }
Status FakeWindow::hide() { return change("hide", [this] { visible = false; }); }
Status FakeWindow::unminimize() { return change("unminimize", [this] { minimized = false; }); }
Status FakeWindow::set_focus() { return change("set_focus", [this] { focused = true; }); }
Status FakeWindow::close() { return change("close", [this] { closed_request = true; }); }
// There is no state to change here, so the call is only recorded, and it can still be refused.
Status FakeWindow::start_dragging() { return change("start_dragging", [] {}); }

Status FakeWindow::set_inner_size(Size s) {
  return change("set_inner_size(" + describe(std::optional<Size>(s)) + ")", [this, s] { size = s; });
}
Status FakeWindow::set_min_inner_size(std::optional<Size> s) {
  return change("set_min_inner_size(" + describe(s) + ")", [this, s] { min_size = s; });
}
Status FakeWindow::set_decorations(bool on) {
  return change("set_decorations(" + describe(on) + ")", [this, on] { decorations = on; });
}
Status FakeWindow::set_always_on_top(bool on) {
  return change("set_always_on_top(" + describe(on) + ")", [this, on] { always_on_top = on; });
}
Status FakeWindow::set_badge_count(std::optional<std::int64_t> count) {
  // A cleared badge is recorded as "set_badge_count(none)".
  const std::string text = count ? std::to_string(*count) : "none";
  return change("set_badge_count(" + text + ")", [this, count] { badge = count; });
}
Status FakeWindow::set_zoom(double factor) {
  return change("set_zoom(" + describe(factor) + ")", [this, factor] { zoom = factor; });
}

Result<Size> FakeWindow::inner_size() const { return query<Size>("inner_size", [this] { return size; }); }
Result<bool> FakeWindow::is_visible() const { return query<bool>("is_visible", [this] { return visible; }); }
Result<bool> FakeWindow::is_focused() const { return query<bool>("is_focused", [this] { return focused; }); }
Result<std::string> FakeWindow::title() const {
  return query<std::string>("title", [this] { return options.title; });
}
Result<std::string> FakeWindow::url() const { return query<std::string>("url", [this] { return current_url; }); }

// Matching uses base_name of each call, so pass the bare name, e.g. "set_zoom" rather than
// "set_zoom(1.5)".
void FakeWindow::fail_operation(std::string name) { failing_.insert(std::move(name)); }

}  // namespace moxlin::shell::testing
