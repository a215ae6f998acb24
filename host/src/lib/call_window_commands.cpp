#include "lib/call_window_commands.hpp"

#include "lib/not_available.hpp"

namespace moxlin::host {

using shell::ArgType;

shell::CommandSpec open_call_window_command() {
  return {.name = "open_call_window",
          .mode = shell::Mode::Sync,
          .args = {{"project", ArgType::Text},
                   {"meeting", ArgType::Text},
                   {"account", ArgType::Text},
                   {"mic", ArgType::Flag},
                   {"cam", ArgType::Flag},
                   {"compact", ArgType::Flag, /*optional=*/true}},
          .body = not_available_yet};
}

shell::CommandSpec set_call_compact_command() {
  return {.name = "set_call_compact",
          .mode = shell::Mode::Sync,
          .args = {{"compact", ArgType::Flag}},
          .body = not_available_yet};
}

}  // namespace moxlin::host
