#pragma once
// The shell's own commands for the calling window and webview and the application's information:
// "plugin:window|show", "plugin:window|unminimize", "plugin:window|set_focus", "plugin:window|close",
// "plugin:window|start_dragging", "plugin:window|set_badge_count" {count: number|null},
// "plugin:window|is_focused", "plugin:window|label", "plugin:webview|set_webview_zoom" {value: number},
// "plugin:app|version", "plugin:app|name".
#include "moxlin/shell/ipc.hpp"

namespace moxlin::shell::core {

CommandTable builtin_commands();

}  // namespace moxlin::shell::core
