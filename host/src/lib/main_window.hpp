#pragma once
// The main window: its configuration, the policies every application window carries, and the
// one way the host brings it to the front.
#include <memory>
#include <string_view>

#include "lib/background_opener.hpp"
#include "moxlin/shell/app.hpp"

namespace moxlin::host {

inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kCallWindowPrefix = "call-";

// The main window and call windows: their pages of the asset origin get the host's commands.
bool may_use_bridge(std::string_view label);

// Installs the navigation and permission policies of an application window.
void apply_window_policies(shell::WindowOptions& options, const shell::AssetOrigin& origin,
                           std::shared_ptr<BackgroundOpener> opener);

shell::WindowOptions main_window_options(const shell::AssetOrigin& origin, std::shared_ptr<BackgroundOpener> opener);

// Shows, unminimizes and focuses the main window, in that order, each failure ignored; does
// nothing when there is no main window.
void show_main_window(shell::AppHandle& app);

}  // namespace moxlin::host
