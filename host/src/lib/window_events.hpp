#pragma once
// The one window-event handler of the application.
#include <memory>

#include "moxlin/shell/window.hpp"
#include "screen_capture/captures.hpp"

namespace moxlin::host {

// A destroyed window stops the capture sessions it started (any label); a close request on the
// main window hides it instead, so the process lives on in the tray.
shell::WindowEventHandler window_event_handler(std::shared_ptr<screen_capture::Captures> captures);

}  // namespace moxlin::host
