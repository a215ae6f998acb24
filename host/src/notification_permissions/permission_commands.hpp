#pragma once
// The permission probes and notification commands as this platform answers them: fixed answers
// and refusals that let the page keep one code path for every platform, and the settings panels.
#include <optional>
#include <string>
#include <string_view>

#include "moxlin/shell/ipc.hpp"

namespace moxlin::host::notification_permissions {

// The desktop settings panel for a privacy kind ("screen", "camera", "microphone",
// "notifications", exact case), or nothing for any other kind.
std::optional<std::string> privacy_settings_panel(std::string_view kind);

shell::CommandSpec open_privacy_settings_command();
shell::CommandSpec store_notification_command();
shell::CommandSpec mac_notification_permission_command();
shell::CommandSpec screen_permission_status_command();
shell::CommandSpec request_screen_permission_command();

}  // namespace moxlin::host::notification_permissions
