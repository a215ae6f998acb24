#include "lib/main_window.hpp"

#include "lib/navigation_policy.hpp"

namespace moxlin::host {

bool may_use_bridge(std::string_view label) { return label == kMainWindowLabel || label.starts_with(kCallWindowPrefix); }

void apply_window_policies(shell::WindowOptions& options, const shell::AssetOrigin& origin,
                           std::shared_ptr<BackgroundOpener> opener) {
  options.navigation_policy = navigation_policy(origin, std::move(opener));
  options.permission_policy = permission_policy(origin);
}

shell::WindowOptions main_window_options(const shell::AssetOrigin& origin, std::shared_ptr<BackgroundOpener> opener) {
  shell::WindowOptions options{
      .label = std::string(kMainWindowLabel),
      .url = "/signin",
      .title = "Moxlin",
      .inner_size = {1280, 840},
      .min_inner_size = shell::Size{800, 600},
  };
  apply_window_policies(options, origin, std::move(opener));
  return options;
}

void show_main_window(shell::AppHandle& app) {
  auto window = app.window(std::string(kMainWindowLabel));
  if (!window) return;
  // Each step is worth trying even when the one before failed: a window that cannot be
  // unminimized may still come to the front.
  (void)window->show();
  (void)window->unminimize();
  (void)window->set_focus();
}

}  // namespace moxlin::host
