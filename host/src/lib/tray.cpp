/*
 * Builds the tray from a fixed config whose menu clicks are routed to on_tray_item, and turns a
 * tray build failure into the reason the start routine reports.
 */
#include "lib/tray.hpp"

#include "core/ascii_case.hpp"
#include "lib/main_window.hpp"

namespace moxlin::host {
namespace {

// The search ignores case, so "Icon" or "ICON" in the backend text also counts.
bool mentions_icon(std::string_view error) {
  return shell::core::ascii_lower(error).find("icon") != std::string::npos;
}

}  // namespace

shell::TrayConfig tray_config(shell::AppHandle& app) {
  // The callback holds app by reference, so the AppHandle must outlive the tray.
  return {.tooltip = "Moxlin \u2014 running in the background",
          .items = {{"open", "Open Moxlin"}, {"quit", "Quit Moxlin"}, {"update", "Check for updates"}},
          .on_item = [&app](const std::string& item_id) { on_tray_item(app, item_id); }};
}

// An id other than the three listed in tray_config does nothing.
void on_tray_item(shell::AppHandle& app, const std::string& item_id) {
  if (item_id == "open") {
    show_main_window(app);
  } else if (item_id == "quit") {
    app.exit(0);
  } else if (item_id == "update") {
    // The window comes first so the page that runs the check is visible when it reports.
    show_main_window(app);
    (void)app.emit("desktop-check-update", nullptr);
  }
}

std::string tray_failure(std::string backend_error) {
  return mentions_icon(backend_error) ? std::string(kMissingIconError) : backend_error;
}

shell::Status build_tray(shell::AppHandle& app) {
  auto built = app.build_tray(tray_config(app));
  // The backend error is moved into tray_failure, which may replace it with kMissingIconError.
  if (!built) return shell::fail(tray_failure(std::move(built.error())));
  return {};
}

}  // namespace moxlin::host
