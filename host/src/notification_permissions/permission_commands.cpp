/*
 * Implements this platform's privacy and notification commands. open_privacy_settings maps a kind
 * through kPanels and asks the app's opener for that panel. The notification and screen permission
 * commands give fixed refusals or a fixed true, and their specs still declare argument lists that
 * the bodies ignore.
 */
#include "notification_permissions/permission_commands.hpp"

#include <array>
#include <utility>

#include "moxlin/shell/app.hpp"

namespace moxlin::host::notification_permissions {
namespace {

using shell::ArgType;
using shell::CommandContext;
using shell::CommandResult;

// Maps each kind to a panel name: "screen" opens the "privacy" panel, and each other kind opens
// the panel of its own name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kPanels{{
    {"screen", "privacy"},
    {"camera", "camera"},
    {"microphone", "microphone"},
    {"notifications", "notifications"},
}};

CommandResult open_privacy_settings(CommandContext& ctx) {
  // Kinds are matched exactly, so an unknown kind fails before the opener is touched.
  auto panel = privacy_settings_panel(shell::text_arg(ctx.call, "kind"));
  if (!panel) return shell::fail("Unknown privacy setting");
  // The page shows this sentence as is on every platform, so it keeps the wording it knows.
  if (!ctx.app.opener().open_settings_panel(*panel)) return shell::fail("Could not open Windows Settings");
  return shell::null_reply();
}

CommandResult store_notification(CommandContext&) {
  // Fails for any arguments, and nothing is sent.
  return shell::fail("Store notifications are available only in the Windows Store edition");
}

CommandResult mac_notification_permission(CommandContext&) {
  return shell::fail("This notification permission is available only on macOS");
}

// Screen recording needs no permission on this platform, so there is never anything to ask.
CommandResult screen_permission_granted(CommandContext&) { return shell::Reply{shell::Json(true)}; }

}  // namespace

// Scans the four entries in order and returns on the first exact match.
std::optional<std::string> privacy_settings_panel(std::string_view kind) {
  for (auto [known, panel] : kPanels)
    if (kind == known) return std::string(panel);
  return std::nullopt;
}

shell::CommandSpec open_privacy_settings_command() {
  return {.name = "open_privacy_settings",
          .mode = shell::Mode::Sync,
          .args = {{"kind", ArgType::Text}},
          .body = open_privacy_settings};
}

shell::CommandSpec store_notification_command() {
  return {.name = "store_notification",
          .mode = shell::Mode::Sync,
          .args = {{"title", ArgType::Text},
                   {"body", ArgType::Text},
                   {"path", ArgType::Text, /*optional=*/true},
                   {"sound", ArgType::Flag, /*optional=*/true}},
          .body = store_notification};
}

shell::CommandSpec mac_notification_permission_command() {
  return {.name = "mac_notification_permission",
          .mode = shell::Mode::Async,
          .args = {{"request", ArgType::Flag}},
          .body = mac_notification_permission};
}

shell::CommandSpec screen_permission_status_command() {
  return {.name = "screen_permission_status", .mode = shell::Mode::Sync, .body = screen_permission_granted};
}

// The status probe and the request share one body, so a request never prompts and always answers
// true.
shell::CommandSpec request_screen_permission_command() {
  return {.name = "request_screen_permission", .mode = shell::Mode::Sync, .body = screen_permission_granted};
}

}  // namespace moxlin::host::notification_permissions
