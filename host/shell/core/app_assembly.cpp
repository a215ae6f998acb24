/*
 * Builds an application from a Builder's plugins, managed-state registrations, main window options
 * and setup step, and gathers the bridge command table from the built-in commands followed by each
 * plugin's.
 */
#include "core/app_assembly.hpp"

#include "core/builtin_commands.hpp"

namespace moxlin::shell::core {

Status build_application(AppHandle& app, Builder& builder, const WindowOptions& main_window) {
  for (const auto& plugin : builder.plugins_) {
    if (auto started = plugin->initialize(app); !started) return started;
  }
  for (const auto& manage : builder.managers_) manage(app);
  // A window failure carries only its error, so it is rewrapped as a failed Status, and setup
  // never runs after it.
  if (auto window = app.create_window(main_window); !window) return std::unexpected(window.error());
  if (builder.setup_) return builder.setup_(app);
  return {};
}

CommandTable shell_command_table(const std::vector<std::unique_ptr<Plugin>>& plugins) {
  CommandTable table = builtin_commands();
  for (const auto& plugin : plugins) {
    for (auto& command : plugin->commands()) table.push_back(std::move(command));
  }
  return table;
}

}  // namespace moxlin::shell::core
