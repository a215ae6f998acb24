#include "xdg_opener.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace moxlin::shell::qt {
namespace {

namespace fs = std::filesystem;
using Commands = std::vector<std::vector<std::string>>;

TEST(BrowserCommands, ReadsTheListTheWayBrowserSettingsAreWritten) {
  const std::string url = "https://example.com/a?b=1";
  EXPECT_EQ(browser_commands("firefox", url), (Commands{{"firefox", url}}));
  EXPECT_EQ(browser_commands("firefox:chromium --new-window", url),
            (Commands{{"firefox", url}, {"chromium", "--new-window", url}}));
  EXPECT_EQ(browser_commands("open --url=%s --twice=%s", url),
            (Commands{{"open", "--url=" + url, "--twice=" + url}}));
  EXPECT_EQ(browser_commands("::  :firefox:", url), (Commands{{"firefox", url}}));
  EXPECT_EQ(browser_commands("", url), Commands{});
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class XdgOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "moxlin-opener-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A stand-in program that records its first argument and ends with `code`.
  std::string program(const std::string& name, int code) {
    const fs::path path = dir_ / name;
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (dir_ / "calls.log").string() << "'\nexit " << code << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  }
  std::string calls() const {
    std::ifstream in(dir_ / "calls.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir_;
  XdgOpener opener_;
};

TEST_F(XdgOpenerTest, AWebAddressGoesToTheFirstBrowserThatTakesIt) {
  ScopedEnv browser("BROWSER", program("broken", 3) + ":" + program("works", 0));
  ASSERT_TRUE(opener_.open("https://example.com/a?b=1").has_value());
  EXPECT_EQ(calls(), "https://example.com/a?b=1\nhttps://example.com/a?b=1\n");
}

TEST_F(XdgOpenerTest, OtherAddressesGoToTheDesktopHandlerAndItsFailureIsReported) {
  program("xdg-open", 4);
  ScopedEnv path("PATH", dir_.string());
  ScopedEnv browser("BROWSER", program("browser", 0));
  const auto outcome = opener_.open("mailto:ana@example.com");
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), "The address could not be opened: xdg-open ended with code 4.");
  EXPECT_EQ(calls(), "mailto:ana@example.com\n");
}

TEST_F(XdgOpenerTest, RefusesWhatIsNoAddress) {
  ScopedEnv browser("BROWSER", program("browser", 0));
  EXPECT_FALSE(opener_.open("").has_value());
  EXPECT_FALSE(opener_.open("--help").has_value());
  EXPECT_EQ(calls(), "");
}

TEST_F(XdgOpenerTest, SettingsPanelsFailPlainlyWithoutTheSettingsProgram) {
  // This machine has no desktop settings program; the empty PATH makes sure of it.
  ScopedEnv path("PATH", dir_.string());
  const auto outcome = opener_.open_settings_panel("camera");
  ASSERT_FALSE(outcome.has_value());
  EXPECT_NE(outcome.error().find("gnome-control-center"), std::string::npos);
  EXPECT_FALSE(opener_.open_settings_panel("wifi").has_value());
}

}  // namespace
}  // namespace moxlin::shell::qt
