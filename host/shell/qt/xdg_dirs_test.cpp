/*
 * Checks that xdg_base takes absolute XDG variables as they are and falls back to the home-based
 * defaults otherwise. A map-backed reader replaces the process environment, so the expected paths
 * hold on any machine running the tests.
 */
#include "xdg_dirs.hpp"

#include <gtest/gtest.h>

#include <map>

namespace moxlin::shell::qt {
namespace {

// The map is captured by value, so the reader outlives the caller's map; a name missing from the
// map reads as unset, while a name mapped to "" reads as an empty string that xdg_base has to
// refuse on its own.
EnvironmentReader fake_env(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) -> std::optional<std::string> {
    const auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

// With every variable absolute, no directory comes from HOME, and applications_dir sits beside the
// identifier folder under the data directory.
TEST(XdgDirs, UsesTheVariablesWhenTheyAreAbsolute) {
  const XdgDirs dirs(xdg_base(fake_env({{"HOME", "/home/ana"},
                                        {"XDG_DATA_HOME", "/d"},
                                        {"XDG_CONFIG_HOME", "/c"},
                                        {"XDG_STATE_HOME", "/s"},
                                        {"XDG_CACHE_HOME", "/k"},
                                        {"XDG_RUNTIME_DIR", "/run/user/1000"}})),
                     "app.moxlin.desktop");
  EXPECT_EQ(dirs.log_dir(), "/s/app.moxlin.desktop/logs");
  EXPECT_EQ(dirs.data_dir(), "/d/app.moxlin.desktop");
  EXPECT_EQ(dirs.cache_dir(), "/k/app.moxlin.desktop");
  EXPECT_EQ(dirs.applications_dir(), "/d/applications");
  EXPECT_EQ(dirs.base().config_home, "/c");
  EXPECT_EQ(dirs.base().runtime_dir, std::filesystem::path("/run/user/1000"));
}

// Covers each way of falling back: XDG_DATA_HOME empty, XDG_STATE_HOME relative, XDG_CONFIG_HOME
// and XDG_CACHE_HOME absent; a relative XDG_RUNTIME_DIR leaves runtime_dir empty because it has no
// default.
TEST(XdgDirs, FallsBackToTheHomeDefaultsForUnsetEmptyOrRelativeValues) {
  const XdgDirs dirs(xdg_base(fake_env({{"HOME", "/home/ana"},
                                        {"XDG_DATA_HOME", ""},
                                        {"XDG_STATE_HOME", "relative/state"},
                                        {"XDG_RUNTIME_DIR", "run"}})),
                     "app.moxlin.desktop");
  EXPECT_EQ(dirs.log_dir(), "/home/ana/.local/state/app.moxlin.desktop/logs");
  EXPECT_EQ(dirs.data_dir(), "/home/ana/.local/share/app.moxlin.desktop");
  EXPECT_EQ(dirs.cache_dir(), "/home/ana/.cache/app.moxlin.desktop");
  // The applications folder follows the data directory's fallback as well.
  EXPECT_EQ(dirs.applications_dir(), "/home/ana/.local/share/applications");
  EXPECT_EQ(dirs.base().config_home, "/home/ana/.config");
  EXPECT_FALSE(dirs.base().runtime_dir.has_value());
}

}  // namespace
}  // namespace moxlin::shell::qt
