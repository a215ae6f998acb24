#pragma once
// The sign-in state token: ties a return form to the sign-in that asked for it. Two random
// version-4 UUIDs from the operating system's random source, each as 32 lower-case hex digits,
// one after the other: 64 characters of 0-9a-f, the shape the browser page insists on.
#include <string>

#include "moxlin/shell/result.hpp"

namespace moxlin::host::desktop_auth {

inline constexpr std::size_t kStateTokenLength = 64;

// Fails only when the random source cannot be set up.
shell::Result<std::string> make_state_token();

}  // namespace moxlin::host::desktop_auth
