#pragma once
// Top-level windows, each holding one webview. Every operation may be called from any thread: the
// backend forwards it to the event-loop thread and waits for its outcome.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "moxlin/shell/result.hpp"

namespace moxlin::shell {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

class Window;

// Asked before every top-level navigation of the window's webview: true allows it.
using NavigationPolicy = std::function<bool(const std::string& destination)>;

enum class PermissionKind {
  Microphone,
  Camera,
  Geolocation,
  Notifications,
  ClipboardRead,
  Sensors,
  AutomaticDownloads,
  FileAccess,
  Autoplay,
  LocalFonts,
  Midi,
  WindowManagement,
  ScreenCapture,
  Other,
};
enum class PermissionAnswer { Grant, Deny, Default };

// Asked for every permission request of a page. `requesting_origin` is the origin of the frame
// that asks ("scheme://host[:port]", perhaps with a trailing "/"), which for a frame of another
// site is that site's, not the top page's; absent when it cannot be read.
using PermissionPolicy =
    std::function<PermissionAnswer(const std::optional<std::string>& requesting_origin, PermissionKind)>;

enum class WindowEventKind { CloseRequested, Destroyed, Focused, Blurred };

struct WindowEvent {
  WindowEventKind kind;
  // Only meaningful for CloseRequested: set to true to cancel the close.
  bool prevent_close = false;
};

// Runs on the event-loop thread: the application's for every window, a window's own for its events.
using WindowEventHandler = std::function<void(Window&, WindowEvent&)>;

// A page asking for a new window (window.open, a link with a target): the address the new page
// will load and the position and size it asked for, each only when it asked.
struct NewWindowRequest {
  std::string url;
  std::optional<Point> position;
  std::optional<Size> size;
};

// Decides a new-window request on the event-loop thread: the window, made by the policy, that takes
// over the new page, or null to refuse the request.
using NewWindowPolicy = std::function<std::shared_ptr<Window>(const NewWindowRequest&)>;

struct WindowOptions {
  std::string label;
  // An address relative to the asset origin ("/signin", "p/x/meetings/y?join=1") or an absolute URL.
  std::string url;
  std::string title;
  Size inner_size{800, 600};
  std::optional<Size> min_inner_size;
  bool decorations = true;
  bool always_on_top = false;
  bool resizable = true;
  bool visible = true;
  NavigationPolicy navigation_policy;  // empty: allow everything
  // Asked before every navigation of a frame inside the page. Empty: only http, https, blob, data
  // and about addresses, so a frame never hands another program's address to the desktop.
  NavigationPolicy frame_navigation_policy;
  PermissionPolicy permission_policy;  // empty: the webview's default handling
  std::optional<Point> position;       // empty: placed by the system
  // Empty: the address a new-window request would load is put through the navigation policy
  // (which may hand it to the user's browser) and no window opens.
  NewWindowPolicy new_window_policy;
  WindowEventHandler event_handler;  // this window's own, run after the application's
};

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;

  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status unminimize() = 0;
  virtual Status set_focus() = 0;
  virtual Status close() = 0;  // a close request: the window-event handler may cancel it
  virtual Status start_dragging() = 0;

  virtual Status set_inner_size(Size) = 0;
  virtual Status set_min_inner_size(std::optional<Size>) = 0;
  virtual Status set_decorations(bool) = 0;
  virtual Status set_always_on_top(bool) = 0;
  virtual Status set_badge_count(std::optional<std::int64_t>) = 0;
  virtual Status set_zoom(double factor) = 0;

  virtual Result<Size> inner_size() const = 0;
  virtual Result<bool> is_visible() const = 0;
  virtual Result<bool> is_focused() const = 0;
  virtual Result<std::string> title() const = 0;
  virtual Result<std::string> url() const = 0;  // the webview's current address
};

}  // namespace moxlin::shell
