#pragma once
// The host's command surface: every command the web application may call by name, in one table.
#include "moxlin/shell/ipc.hpp"

namespace moxlin::host {

// The 21 commands in their documented order; test builds append their hooks after them.
shell::CommandTable host_commands();

}  // namespace moxlin::host
