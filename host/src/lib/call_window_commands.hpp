#pragma once
// open_call_window (opens a call window, or brings the existing one forward untouched) and
// set_call_compact (switches the calling call window between its full and compact modes).
#include "moxlin/shell/ipc.hpp"

namespace moxlin::host {

shell::CommandSpec open_call_window_command();
shell::CommandSpec set_call_compact_command();

}  // namespace moxlin::host
