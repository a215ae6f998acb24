#include "core/installer_launch.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace moxlin::shell::core {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class InstallerLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/moxlin-installer-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

bool appears_within(const std::filesystem::path& path, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST_F(InstallerLaunchTest, SavesPrivatelyThenStartsItDetached) {
  const auto installer = dir / "updates" / "1-Moxlin.AppImage";
  const auto marker = dir / "started";
  // A descriptor left open across exec, as a lock or socket of the program might be.
  const int held = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  // Records whether it runs in a session of its own and whether it inherited `held`.
  const std::string fd = std::to_string(held);
  const std::string script = "#!/bin/sh\n[ \"$(ps -o sid= -p $$ | tr -d ' ')\" = \"$$\" ] && s=own || s=shared\n"
                             "[ -e /proc/$$/fd/" + fd + " ] && f=inherited || f=clean\n"
                             "echo \"$s $f\" > '" + marker.string() + ".part' && mv '" + marker.string() + ".part' '" +
                             marker.string() + "'\n";
  ASSERT_TRUE(write_installer(installer, bytes_of(script)));
  struct stat info{};
  ASSERT_EQ(stat(installer.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "saved, not yet executable";

  const auto launched = launch_installer(installer);
  ::close(held);
  ASSERT_TRUE(launched) << launched.error();
  ASSERT_TRUE(appears_within(marker, std::chrono::seconds(10)));
  std::ifstream in(marker);
  std::string session, descriptors;
  in >> session >> descriptors;
  EXPECT_EQ(session, "own");
  EXPECT_EQ(descriptors, "clean");
}

TEST_F(InstallerLaunchTest, AFileTheSystemCannotRunIsALaunchErrorWithTheSystemsReason) {
  const auto installer = dir / "1-broken.AppImage";
  ASSERT_TRUE(write_installer(installer, bytes_of("neither a program nor a script")));
  const auto launched = launch_installer(installer);
  ASSERT_FALSE(launched);
  EXPECT_EQ(launched.error(), "The installer could not be started: Exec format error.");

  const auto gone = launch_installer(dir / "absent.AppImage");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "The installer could not be started: No such file or directory.");
}

TEST_F(InstallerLaunchTest, ASaveThatFailsLeavesNothing) {
  const auto blocked = dir / "not-a-folder";
  std::ofstream(blocked) << "a file where the folder should be";
  const auto saved = write_installer(blocked / "1-installer", bytes_of("x"));
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().starts_with("The installer could not be saved: ")) << saved.error();
}

}  // namespace
}  // namespace moxlin::shell::core
