/*
 * Exercises private_folder and ForwardingPage inside a fresh temporary directory per test, which
 * TearDown removes. The tests check where the private folder is placed, that its mode ends as 0700
 * even when it was opened up, that a link or another user's folder under the predictable name is
 * refused, and that the forwarding page is a 0600 file holding the escaped page that disappears
 * with its owner.
 */
#include "private_hand_off.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "private_folder.hpp"

namespace moxlin::shell::qt {
namespace {

namespace fs = std::filesystem;

class PrivateFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "moxlin-private-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it is given the string's own writable buffer.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  static unsigned mode_of(const fs::path& path) {
    struct stat info{};
    // Reports 0 when the path is missing; lstat keeps a link from reporting its target's mode.
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }
  fs::path dir_;
};

TEST_F(PrivateFolderTest, InTheRuntimeDirectoryOrElseAFolderOfTheUsersOwnInTemp) {
  const auto runtime = private_folder("app.moxlin.test", dir_ / "run", dir_);
  // private_folder makes only the last level, so a runtime directory that does not exist yet is a
  // failure rather than being created.
  ASSERT_FALSE(runtime) << "the runtime directory itself must exist";
  fs::create_directory(dir_ / "run");
  const auto in_runtime = private_folder("app.moxlin.test", dir_ / "run", dir_);
  ASSERT_TRUE(in_runtime) << in_runtime.error();
  EXPECT_EQ(*in_runtime, dir_ / "run" / "app.moxlin.test");
  EXPECT_EQ(mode_of(*in_runtime), 0700u);

  const auto in_temp = private_folder("app.moxlin.test", std::nullopt, dir_);
  ASSERT_TRUE(in_temp) << in_temp.error();
  EXPECT_EQ(*in_temp, dir_ / ("app.moxlin.test-" + std::to_string(::geteuid())));
  EXPECT_EQ(mode_of(*in_temp), 0700u);
  // A folder of the user's own that others could enter is closed to them.
  fs::permissions(*in_temp, fs::perms::all);
  ASSERT_TRUE(private_folder("app.moxlin.test", std::nullopt, dir_));
  EXPECT_EQ(mode_of(*in_temp), 0700u);
}

TEST_F(PrivateFolderTest, ANameAnotherUserTookFirstIsRefused) {
  const auto name = "app.moxlin.test-" + std::to_string(::geteuid());
  // A link to a folder that other user controls.
  fs::create_directory(dir_ / "elsewhere");
  fs::create_directory_symlink(dir_ / "elsewhere", dir_ / name);
  // The link points at a real folder, so only the lstat check on the name itself can tell it
  // apart.
  EXPECT_FALSE(private_folder("app.moxlin.test", std::nullopt, dir_));
  fs::remove(dir_ / name);
  // A folder that belongs to another user (made here as root for "nobody", as another user would).
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  fs::create_directory(dir_ / name);
  ASSERT_EQ(::chown((dir_ / name).c_str(), 65534, 65534), 0);
  const auto refused = private_folder("app.moxlin.test", std::nullopt, dir_);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The private folder " + (dir_ / name).string() + " is not a folder of this user's own.");
}

TEST_F(PrivateFolderTest, TheForwardingPageIsTheUsersAloneAndGoesWithTheHandOff) {
  // The quote and angle brackets after state= and the & between parameters are what the escaping
  // must change.
  const std::string address = "https://app.moxlin.test/signin/desktop?callback=http%3A%2F%2F127.0.0.1%3A4711%2Fcallback&state=ab\"<c>";
  fs::path path;
  {
    auto page = ForwardingPage::write(dir_, address);
    ASSERT_TRUE(page) << page.error();
    path = (*page)->path();
    EXPECT_EQ(mode_of(path), 0600u);
    EXPECT_EQ((*page)->uri(), "file://" + path.string());
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    EXPECT_EQ(text.str(), forwarding_page(address));
  }
  // Leaving the block dropped the page, which unlinked the file.
  EXPECT_FALSE(fs::exists(path));
  const std::string escaped = "https://app.moxlin.test/signin/desktop?callback=http%3A%2F%2F127.0.0.1%3A4711%2Fcallback&amp;state=ab&quot;&lt;c&gt;";
  EXPECT_NE(forwarding_page(address).find("content=\"0;url=" + escaped + "\""), std::string::npos) << forwarding_page(address);
  EXPECT_NE(forwarding_page(address).find("<a href=\"" + escaped + "\">"), std::string::npos);
}

}  // namespace
}  // namespace moxlin::shell::qt
