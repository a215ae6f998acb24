/*
 * Checks the POSIX installer launch end to end: a shell script is written into a sealed memory
 * hold, started detached, and writes a marker file saying whether it runs in its own session and
 * whether a descriptor of the test leaked into it. The hold's bytes must survive a write and a
 * truncation tried through /proc, and bytes that cannot be executed must surface as a launch error
 * carrying the system's reason. Each test gets a fresh temporary directory, removed again in
 * TearDown.
 */
#include "core/installer_launch.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace moxlin::shell::core {
namespace {

// Views the characters as bytes without copying, so `text` must outlive the span; each call here
// passes it straight into hold_installer, which copies it into the hold.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class InstallerLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the six X's in place, so after the call `pattern` holds the directory it
    // created.
    char pattern[] = "/tmp/moxlin-installer-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

// Polls every 20 ms, so a 10 second limit allows about 500 checks; false means the path never
// appeared.
bool appears_within(const std::filesystem::path& path, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST_F(InstallerLaunchTest, StartsTheHeldBytesDetachedInASessionOfTheirOwn) {
  const auto marker = dir / "started";
  // A descriptor left open across exec, as a lock or socket of the program might be; above the
  // installer's own image, which it finds on descriptor 3, and above 10 and 11, where the shell
  // running the script keeps descriptors of its own.
  const int opened = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(opened, 0);
  // F_DUPFD takes the lowest free descriptor of at least 100 and leaves close-on-exec clear on it,
  // so only the spawn's closefrom can keep it out of the child.
  const int held_open = ::fcntl(opened, F_DUPFD, 100);
  ::close(opened);
  ASSERT_GE(held_open, 100);
  // Records whether it runs in a session of its own and whether it inherited `held_open`.
  const std::string fd = std::to_string(held_open);
  // A session leader's session id equals its own pid. The marker is written to a .part file and
  // then renamed, so appears_within never opens a half-written file.
  const std::string script = "#!/bin/sh\n[ \"$(ps -o sid= -p $$ | tr -d ' ')\" = \"$$\" ] && s=own || s=shared\n"
                             "[ \"$(readlink /proc/$$/fd/" + fd + ")\" = '" + dir.string() + "' ] && f=inherited || f=clean\n"
                             "echo \"$s $f\" > '" + marker.string() + ".part' && mv '" + marker.string() + ".part' '" +
                             marker.string() + "'\n";
  auto installer = hold_installer(bytes_of(script), "1-Moxlin.AppImage");
  ASSERT_TRUE(installer) << installer.error();
  // launch_installer does not wait for the child, so the result is read from the marker once it
  // appears.
  const auto launched = launch_installer(**installer);
  ::close(held_open);
  ASSERT_TRUE(launched) << launched.error();
  ASSERT_TRUE(appears_within(marker, std::chrono::seconds(10)));
  std::ifstream in(marker);
  std::string session, descriptors;
  in >> session >> descriptors;
  EXPECT_EQ(session, "own");
  EXPECT_EQ(descriptors, "clean");
}

TEST_F(InstallerLaunchTest, NothingCanChangeTheHeldBytes) {
  auto installer = hold_installer(bytes_of("#!/bin/sh\necho verified\n"), "1-Moxlin.AppImage");
  ASSERT_TRUE(installer) << installer.error();
  // Even through /proc, the way another program of the same user could reach it.
  const std::string path = "/proc/self/fd/" + std::to_string([&] {
    // Finds the hold's descriptor by the "/memfd:" link target the kernel gives a memory file of
    // that name.
    for (int fd = 3; fd < 1024; ++fd) {
      char target[256] = {};
      const auto length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
      if (length > 0 && std::string_view(target, length).starts_with("/memfd:1-Moxlin.AppImage")) return fd;
    }
    return -1;
  }());
  const int writer = ::open(path.c_str(), O_WRONLY);
  // Opening for writing may already be refused; if it is allowed, the write seal must still fail
  // the write.
  if (writer >= 0) {
    EXPECT_LT(::write(writer, "#!/bin/sh\necho replaced\n", 24), 0) << "a write went through";
    ::close(writer);
  }
  // Emptying the file needs the shrink seal to be absent.
  EXPECT_LT(::truncate(path.c_str(), 0), 0) << "the hold could be emptied";
  const auto bytes = held_bytes(**installer);
  ASSERT_TRUE(bytes) << bytes.error();
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "#!/bin/sh\necho verified\n");
}

// Text without a "#!" line or an executable header makes the spawn fail with ENOEXEC, which
// system_description turns into the sentence below.
TEST_F(InstallerLaunchTest, BytesTheSystemCannotRunAreALaunchErrorWithTheSystemsReason) {
  auto installer = hold_installer(bytes_of("neither a program nor a script"), "1-broken.AppImage");
  ASSERT_TRUE(installer) << installer.error();
  const auto launched = launch_installer(**installer);
  ASSERT_FALSE(launched);
  EXPECT_EQ(launched.error(), "The installer could not be started: Exec format error.");
}

}  // namespace
}  // namespace moxlin::shell::core
