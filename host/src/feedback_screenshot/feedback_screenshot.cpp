#include "feedback_screenshot/feedback_screenshot.hpp"

namespace moxlin::host::feedback_screenshot {
namespace {

// The page compares this word literally to choose its own fallback at once.
shell::CommandResult capture_feedback_screenshot(shell::CommandContext&) { return shell::fail("unsupported"); }

}  // namespace

shell::CommandSpec capture_feedback_screenshot_command() {
  return {.name = "capture_feedback_screenshot", .mode = shell::Mode::Async, .body = capture_feedback_screenshot};
}

}  // namespace moxlin::host::feedback_screenshot
