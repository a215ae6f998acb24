/*
 * Builds the handler that stops a destroyed window's capture sessions and turns a close of the
 * main window into a hide. The handler shares ownership of the Captures table so that it stays
 * alive.
 */
#include "lib/window_events.hpp"

#include "lib/main_window.hpp"

namespace moxlin::host {

shell::WindowEventHandler window_event_handler(std::shared_ptr<screen_capture::Captures> captures) {
  return [captures = std::move(captures)](shell::Window& window, shell::WindowEvent& event) {
    if (event.kind == shell::WindowEventKind::Destroyed) captures->stop_for_window(window.label());
    if (event.kind == shell::WindowEventKind::CloseRequested && window.label() == kMainWindowLabel) {
      // Set before hiding, so the close is cancelled even if hide fails; the result of hide is
      // ignored.
      event.prevent_close = true;
      (void)window.hide();
    }
  };
}

}  // namespace moxlin::host
