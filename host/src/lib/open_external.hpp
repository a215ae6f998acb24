#pragma once
// open_external {url}: hands a web or mail address to the desktop's default handler.
#include <string>
#include <string_view>

#include "moxlin/shell/ipc.hpp"
#include "moxlin/shell/result.hpp"

namespace moxlin::host {

// The normalised address to open, or the command's error sentence ("Invalid link",
// "This link cannot be opened").
shell::Result<std::string> external_link_target(std::string_view url);

shell::CommandSpec open_external_command();

}  // namespace moxlin::host
