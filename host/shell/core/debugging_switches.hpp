#pragma once
// Chromium's remote-debugging switches ("--remote-debugging-port=9222", "--remote-debugging-pipe",
// ...) hand every page of the client, with its session, to any local process. The engine takes
// them from its flag variable (QTWEBENGINE_CHROMIUM_FLAGS) and from the program's own command
// line; these take them out of both.
#include <string>
#include <string_view>
#include <vector>

namespace moxlin::shell::core {

bool is_remote_debugging_switch(std::string_view argument);

// `arguments` without the remote-debugging switches, the program path (the first) kept.
std::vector<std::string> without_remote_debugging(const std::vector<std::string>& arguments);

// The flag variable's text without the remote-debugging switches. It is split the way the engine
// splits it: at blanks outside double quotes; every other switch is kept exactly as written.
std::string flags_without_remote_debugging(std::string_view flags);

}  // namespace moxlin::shell::core
