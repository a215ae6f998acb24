#pragma once
// The application's badge count on docks and launchers that listen for the launcher-entry signal.
#include <cstdint>
#include <optional>
#include <string>

#include "moxlin/shell/result.hpp"

namespace moxlin::shell::qt {

// Without a session bus (or a dock listening) there is nobody to show a badge: that is success.
Status send_launcher_badge(const std::string& identifier, std::optional<std::int64_t> count);

}  // namespace moxlin::shell::qt
