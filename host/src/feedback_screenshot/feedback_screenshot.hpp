#pragma once
// capture_feedback_screenshot: this platform does not picture the calling window, so the page
// falls back to drawing itself.
#include "moxlin/shell/ipc.hpp"

namespace moxlin::host::feedback_screenshot {

shell::CommandSpec capture_feedback_screenshot_command();

}  // namespace moxlin::host::feedback_screenshot
