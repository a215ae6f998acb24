#pragma once
// The setup sequence: runs once while the application is built, after the main window exists.
#include <cstddef>
#include <memory>

#include "lib/background_opener.hpp"
#include "moxlin/shell/app.hpp"

namespace moxlin::host {

inline constexpr const char* kDeepLinkScheme = "moxlin";
inline constexpr std::size_t kMaxLogFileBytes = 40'000;

// Binds the opener of the window policies, registers the deep-link scheme, builds the tray
// (test builds: opens the test windows) and starts logging. Any failure fails the build.
shell::Status run_setup(shell::AppHandle& app, std::shared_ptr<BackgroundOpener> opener);

}  // namespace moxlin::host
