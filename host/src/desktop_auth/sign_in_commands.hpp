#pragma once
// browser_sign_in and cancel_browser_sign_in: sign-in through the system browser.
#include "moxlin/shell/ipc.hpp"

namespace moxlin::host::desktop_auth {

shell::CommandSpec browser_sign_in_command();
shell::CommandSpec cancel_browser_sign_in_command();

}  // namespace moxlin::host::desktop_auth
