#pragma once
// Per-user directories from the XDG base-directory variables, keyed by the application identifier.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "moxlin/shell/services.hpp"

namespace moxlin::shell::qt {

// Reads one environment variable; empty when unset.
using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;

// The process's own environment; HOME falls back to the password database.
EnvironmentReader process_environment();

// The base directories. A variable that is unset, empty or relative is ignored, as the XDG rules
// ask, and its default under the home directory applies.
struct XdgBase {
  std::filesystem::path data_home;    // $XDG_DATA_HOME, ~/.local/share
  std::filesystem::path config_home;  // $XDG_CONFIG_HOME, ~/.config
  std::filesystem::path state_home;   // $XDG_STATE_HOME, ~/.local/state
  std::filesystem::path cache_home;   // $XDG_CACHE_HOME, ~/.cache
  std::optional<std::filesystem::path> runtime_dir;  // $XDG_RUNTIME_DIR; no default
};

XdgBase xdg_base(const EnvironmentReader& env);

class XdgDirs final : public Dirs {
 public:
  XdgDirs(XdgBase base, std::string identifier);
  std::filesystem::path log_dir() const override;
  std::filesystem::path data_dir() const override;
  std::filesystem::path cache_dir() const override;
  std::filesystem::path applications_dir() const override;
  const XdgBase& base() const { return base_; }

 private:
  XdgBase base_;
  std::string identifier_;
};

}  // namespace moxlin::shell::qt
