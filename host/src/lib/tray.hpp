#pragma once
// The tray icon and its menu: the way back to a hidden main window, and the only way to quit.
#include <string>
#include <string_view>

#include "moxlin/shell/app.hpp"

namespace moxlin::host {

// What the process prints before aborting when the tray has no icon to show.
inline constexpr std::string_view kMissingIconError = "Moxlin icon";

shell::TrayConfig tray_config(shell::AppHandle& app);
void on_tray_item(shell::AppHandle& app, const std::string& item_id);

// The reason a tray build failed, as the start routine reports it: a backend sentence about the
// application icon becomes kMissingIconError; every other sentence is kept.
std::string tray_failure(std::string backend_error);

shell::Status build_tray(shell::AppHandle& app);

}  // namespace moxlin::host
