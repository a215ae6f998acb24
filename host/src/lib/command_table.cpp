/*
 * Assembles the host's command table from each feature's spec factory, in a fixed order that the
 * table test checks position by position. Builds compiled with MOXLIN_TEST_HOOKS append the test
 * hook commands after the 21 regular ones, so the regular positions never shift.
 */
#include "lib/command_table.hpp"

#include "checkout/checkout_commands.hpp"
#include "desktop_auth/sign_in_commands.hpp"
#include "feedback_screenshot/feedback_screenshot.hpp"
#include "lib/call_window_commands.hpp"
#include "lib/clipboard_image.hpp"
#include "lib/open_external.hpp"
#include "lib/test_hooks.hpp"
#include "lib/update_commands.hpp"
#include "notification_permissions/permission_commands.hpp"
#include "screen_capture/capture_commands.hpp"
#include "upload/upload_commands.hpp"

namespace moxlin::host {

shell::CommandTable host_commands() {
  namespace permissions = notification_permissions;
  // Reordering these entries breaks the table test, which expects each name at a fixed position.
  shell::CommandTable table{
      open_external_command(),
      open_call_window_command(),
      set_call_compact_command(),
      permissions::open_privacy_settings_command(),
      permissions::store_notification_command(),
      permissions::mac_notification_permission_command(),
      report_update_failure_command(),
      store_managed_updates_command(),
      permissions::screen_permission_status_command(),
      permissions::request_screen_permission_command(),
      clipboard_image_command(),
      screen_capture::capture_sources_command(),
      screen_capture::start_capture_command(),
      screen_capture::acknowledge_capture_command(),
      screen_capture::acknowledge_capture_audio_command(),
      screen_capture::stop_capture_command(),
      feedback_screenshot::capture_feedback_screenshot_command(),
      upload::upload_chunk_command(),
      desktop_auth::browser_sign_in_command(),
      desktop_auth::cancel_browser_sign_in_command(),
      checkout::open_checkout_command(),
  };
#ifdef MOXLIN_TEST_HOOKS
  // Appended one by one behind the regular commands, keeping the hooks' own order.
  for (auto& hook : test_hook_commands()) table.push_back(std::move(hook));
#endif
  return table;
}

}  // namespace moxlin::host
