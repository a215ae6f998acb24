#pragma once
// browser_sign_in and cancel_browser_sign_in: sign-in through the system browser with a loopback
// return. The host opens the service's desktop sign-in page in the user's browser; the page posts
// the signed-in user's email link back to a short-lived listener on 127.0.0.1, and the command
// resolves with it ({uid, email, link}) for the web application to finish the sign-in.
#include <chrono>
#include <memory>

#include "desktop_auth/sign_in_address.hpp"
#include "desktop_auth/sign_in_ending.hpp"
#include "moxlin/shell/ipc.hpp"

namespace moxlin::host::desktop_auth {

inline constexpr std::chrono::seconds kSignInWaitLimit{300};
inline constexpr std::chrono::milliseconds kListenerShutdownAllowance{2000};

shell::CommandSpec browser_sign_in_command(SignInSettings settings = build_sign_in_settings(),
                                           std::shared_ptr<WaitTimer> timer = steady_wait_timer());
shell::CommandSpec cancel_browser_sign_in_command();

}  // namespace moxlin::host::desktop_auth
