/*
 * Resolves the per-user base directories from environment variables read through an exchangeable
 * reader, then derives the application's log, data and cache folders and the shared applications
 * folder from them. process_environment supplies the real reader, xdg_base checks each variable
 * and fills in defaults under the home directory, and XdgDirs only joins paths onto the base it
 * was given, so the base must be resolved before an XdgDirs is built.
 */
#include "xdg_dirs.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace moxlin::shell::qt {
namespace fs = std::filesystem;

// A variable that is set but empty reads as unset; only HOME has a second source, the password
// entry of the real user id, so a blank HOME still finds a home.
EnvironmentReader process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    if (const char* value = std::getenv(name); value && *value) return std::string(value);
    if (std::string_view(name) == "HOME") {
      if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) return std::string(user->pw_dir);
    }
    return std::nullopt;
  };
}

namespace {

// The emptiness check matters for readers that return an empty string for a set variable;
// "relative/state" is refused here too, while "/s" passes through unchanged.
std::optional<fs::path> absolute_variable(const EnvironmentReader& env, const char* name) {
  auto value = env(name);
  if (!value || value->empty()) return std::nullopt;
  fs::path path(*value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

XdgBase xdg_base(const EnvironmentReader& env) {
  // Without any home the per-user files would land in the working directory; the root is at
  // least a fixed place, and writing there fails loudly instead of scattering files.
  const fs::path home = absolute_variable(env, "HOME").value_or(fs::path("/"));
  // Each default is appended to the home found above, so HOME=/h with no XDG_CACHE_HOME gives
  // /h/.cache; runtime_dir stays empty without a valid value.
  return XdgBase{
      .data_home = absolute_variable(env, "XDG_DATA_HOME").value_or(home / ".local/share"),
      .config_home = absolute_variable(env, "XDG_CONFIG_HOME").value_or(home / ".config"),
      .state_home = absolute_variable(env, "XDG_STATE_HOME").value_or(home / ".local/state"),
      .cache_home = absolute_variable(env, "XDG_CACHE_HOME").value_or(home / ".cache"),
      .runtime_dir = absolute_variable(env, "XDG_RUNTIME_DIR"),
  };
}

XdgDirs::XdgDirs(XdgBase base, std::string identifier) : base_(std::move(base)), identifier_(std::move(identifier)) {}

// With state_home /s and identifier app, the logs go to /s/app/logs.
fs::path XdgDirs::log_dir() const { return base_.state_home / identifier_ / "logs"; }
fs::path XdgDirs::data_dir() const { return base_.data_home / identifier_; }
fs::path XdgDirs::cache_dir() const { return base_.cache_home / identifier_; }
// The applications folder is shared by every program, so it is not keyed by the identifier.
fs::path XdgDirs::applications_dir() const { return base_.data_home / "applications"; }

}  // namespace moxlin::shell::qt
