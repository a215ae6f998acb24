#pragma once
// open_call_window and set_call_compact: table entries and argument decoding; their window work
// is not part of this build yet.
#include "moxlin/shell/ipc.hpp"

namespace moxlin::host {

shell::CommandSpec open_call_window_command();
shell::CommandSpec set_call_compact_command();

}  // namespace moxlin::host
