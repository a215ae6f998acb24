/*
 * Implements the two update commands. report_update_failure normalises the page's phase and detail
 * before writing a single warning, and store_managed_updates answers false for every call.
 */
#include "lib/update_commands.hpp"

#include "core/utf8.hpp"
#include "moxlin/shell/log.hpp"

namespace moxlin::host {
namespace {

// Covers C0 controls, DEL and the C1 block, so tab, CR and LF are dropped as well.
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

shell::CommandResult report_update_failure(shell::CommandContext& ctx) {
  // The detail comes from the page: cleaned again here so one record stays one log line.
  auto phase = update_phase(shell::text_arg(ctx.call, "phase"));
  auto detail = clean_update_detail(shell::text_arg(ctx.call, "detail"));
  shell::log::warn("app_lib", "Desktop update " + phase + " failed: " + detail);
  return shell::null_reply();
}

shell::CommandResult store_managed_updates(shell::CommandContext&) {
  // This edition is a direct download that updates itself.
  return shell::Reply{shell::Json(false)};
}

}  // namespace

std::string update_phase(std::string_view phase) { return phase == "restart" ? "restart" : "install"; }

std::string clean_update_detail(std::string_view detail) {
  std::u32string kept;
  for (char32_t c : shell::core::utf8::decode_lossy(detail)) {
    // The check comes before the push, so the limit counts kept characters only and dropped
    // controls use up none of the 1,200.
    if (kept.size() == kMaxUpdateDetailCharacters) break;
    if (!is_control(c)) kept.push_back(c);
  }
  return shell::core::utf8::encode(kept);
}

shell::CommandSpec report_update_failure_command() {
  return {.name = "report_update_failure",
          .mode = shell::Mode::Sync,
          .args = {{"phase", shell::ArgType::Text}, {"detail", shell::ArgType::Text}},
          .body = report_update_failure};
}

shell::CommandSpec store_managed_updates_command() {
  return {.name = "store_managed_updates", .mode = shell::Mode::Sync, .body = store_managed_updates};
}

}  // namespace moxlin::host
