#include "xdg_opener.hpp"

#include "private_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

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
  // A stand-in browser that records its address, then runs until the test releases it (or for at
  // most five seconds), and records how it ended.
  std::string waiting_program(const std::string& name) {
    const fs::path path = dir_ / name;
    const auto log = (dir_ / "calls.log").string();
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log << "'\n"
                        << "i=0\nwhile [ ! -e '" << (dir_ / "release").string() << "' ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i+1)); done\n"
                        << "if [ $i -lt 50 ]; then echo released >> '" << log << "'; else echo 'ran out' >> '" << log << "'; fi\n";
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  }
  void release() const { std::ofstream(dir_ / "release") << "go"; }
  std::string calls() const {
    std::ifstream in(dir_ / "calls.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Handlers run on after `open` answered: waits (generously) until the log shows what they did.
  std::string calls_once(const std::function<bool(const std::string&)>& done) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto text = calls();
    while (!done(text) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      text = calls();
    }
    return text;
  }
  static auto lines(std::size_t n) {
    return [n](const std::string& text) { return static_cast<std::size_t>(std::ranges::count(text, '\n')) >= n; };
  }

  fs::path dir_;
  XdgOpener opener_{[this] { return private_folder("app.moxlin.test", dir_ / "run", dir_); }};
};

TEST_F(XdgOpenerTest, AnswersOnceTheBrowserHasStartedNotWhenItEnds) {
  ScopedEnv browser("BROWSER", waiting_program("slow-browser"));
  ASSERT_TRUE(opener_.open("https://example.com/a").has_value());
  // Answered while the browser still runs: it has not ended, by release or by running out.
  EXPECT_EQ(calls().find("ran out"), std::string::npos);
  release();
  EXPECT_EQ(calls_once(lines(2)), "https://example.com/a\nreleased\n");
}

TEST_F(XdgOpenerTest, ABrowserThatFailsPassesTheAddressToTheNextInTheBackground) {
  ScopedEnv browser("BROWSER", program("broken", 3) + ":" + program("works", 0) + ":" + program("never", 0));
  ASSERT_TRUE(opener_.open("https://example.com/a?b=1").has_value());
  EXPECT_EQ(calls_once(lines(2)), "https://example.com/a?b=1\nhttps://example.com/a?b=1\n");
}

TEST_F(XdgOpenerTest, OtherAddressesGoToTheDesktopHandler) {
  program("xdg-open", 0);
  ScopedEnv path("PATH", dir_.string());
  ScopedEnv browser("BROWSER", program("browser", 0));
  ASSERT_TRUE(opener_.open("mailto:ana@example.com").has_value());
  EXPECT_EQ(calls_once(lines(1)), "mailto:ana@example.com\n");
}

TEST_F(XdgOpenerTest, FailsWhenNoHandlerCanStart) {
  ScopedEnv path("PATH", dir_.string());  // no xdg-open here
  ScopedEnv browser("BROWSER", (dir_ / "missing-browser").string());
  const auto outcome = opener_.open("https://example.com/");
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), "The address could not be opened: no handler could be started (" + (dir_ / "missing-browser").string() + ", xdg-open).");
}

TEST_F(XdgOpenerTest, RefusesWhatIsNoAddress) {
  ScopedEnv browser("BROWSER", program("browser", 0));
  EXPECT_FALSE(opener_.open("").has_value());
  EXPECT_FALSE(opener_.open("--help").has_value());
  EXPECT_EQ(calls(), "");
}

// The sign-in address carries a secret: the default browser gets a page of the user's own that
// forwards to it, so the address is on no command line, the browser's included.
TEST_F(XdgOpenerTest, APrivateHandOffGivesTheDefaultBrowserAPageAndNeverTheAddress) {
  const std::string address = "https://app.moxlin.test/signin/desktop?callback=x&state=" + std::string(64, 'f');
  fs::create_directory(dir_ / "run");
  fs::create_directories(dir_ / "data" / "applications");
  fs::create_directories(dir_ / "config");
  const auto browser = program("default-browser", 0);
  std::ofstream(dir_ / "data" / "applications" / "test-browser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" << browser
      << " %u\nMimeType=x-scheme-handler/https;\n";
  std::ofstream(dir_ / "config" / "mimeapps.list") << "[Default Applications]\nx-scheme-handler/https=test-browser.desktop\n";
  ScopedEnv data("XDG_DATA_HOME", (dir_ / "data").string());
  ScopedEnv config("XDG_CONFIG_HOME", (dir_ / "config").string());
  ScopedEnv no_browser_list("BROWSER", "");

  auto handed = opener_.open_privately(address);
  ASSERT_TRUE(handed) << handed.error();
  std::string given = calls_once(lines(1));
  EXPECT_EQ(given.find("state="), std::string::npos) << "the address itself reached a command line";
  // The launcher hands a browser that takes addresses the page's path (or its file address).
  std::string page = given.substr(0, given.size() - 1);
  if (page.starts_with("file://")) page.erase(0, std::string("file://").size());
  EXPECT_TRUE(page.starts_with((dir_ / "run" / "app.moxlin.test" / "sign-in-").string())) << given;
  std::stringstream text;
  text << std::ifstream(page).rdbuf();
  EXPECT_NE(text.str().find("url=https://app.moxlin.test/signin/desktop?callback=x&amp;state="), std::string::npos) << text.str();

  handed->reset();
  EXPECT_FALSE(fs::exists(page)) << "the page outlived the hand-off";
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
