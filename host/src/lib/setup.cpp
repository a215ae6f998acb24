#include "lib/setup.hpp"

#include <filesystem>
#include <system_error>

#include "lib/test_hooks.hpp"
#include "lib/tray.hpp"
#include "moxlin/shell/log.hpp"

namespace moxlin::host {
namespace {

shell::Status start_logging(shell::AppHandle& app) {
  auto directory = app.dirs().log_dir();
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) return shell::fail("Could not create the log directory " + directory.string() + ": " + error.message());
  return shell::log::start({.file = directory / (app.info().product_name + ".log"),
                            .min_level = shell::log::Level::Warn,
                            .max_file_bytes = kMaxLogFileBytes});
}

}  // namespace

shell::Status run_setup(shell::AppHandle& app, std::shared_ptr<BackgroundOpener> opener) {
  opener->bind(app);
  if (auto registered = app.register_url_scheme(kDeepLinkScheme); !registered) return registered;
  if (auto tray = build_tray(app); !tray) return tray;
#ifdef MOXLIN_TEST_HOOKS
  if (auto windows = open_test_windows(app, opener); !windows) return windows;
#endif
  return start_logging(app);
}

}  // namespace moxlin::host
