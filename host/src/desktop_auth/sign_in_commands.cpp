#include "desktop_auth/sign_in_commands.hpp"

#include "lib/not_available.hpp"

namespace moxlin::host::desktop_auth {

shell::CommandSpec browser_sign_in_command() {
  return {.name = "browser_sign_in",
          .mode = shell::Mode::Async,
          .args = {{"provider", shell::ArgType::Text, /*optional=*/true}},
          .body = not_available_yet};
}

shell::CommandSpec cancel_browser_sign_in_command() {
  return {.name = "cancel_browser_sign_in", .mode = shell::Mode::Sync, .body = not_available_yet};
}

}  // namespace moxlin::host::desktop_auth
