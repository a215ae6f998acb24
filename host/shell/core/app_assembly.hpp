#pragma once
// The build sequence every backend runs between reading its context and starting its event loop,
// kept here so the platform backends and the in-process fake assemble an application alike.
#include <memory>
#include <vector>

#include "moxlin/shell/app.hpp"

namespace moxlin::shell::core {

// In order: every plugin's initialize (registration order), the managed state, the main window,
// then the setup sequence. Stops at the first failure and returns its sentence.
Status build_application(AppHandle& app, Builder& builder, const WindowOptions& main_window);

// The shell commands bridge windows may call: the built-in ones, then each plugin's.
CommandTable shell_command_table(const std::vector<std::unique_ptr<Plugin>>& plugins);

}  // namespace moxlin::shell::core
