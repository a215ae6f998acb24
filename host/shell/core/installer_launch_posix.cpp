#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "core/installer_launch.hpp"

extern char** environ;

namespace moxlin::shell::core {
namespace {

std::string system_description(int error) { return std::error_code(error, std::generic_category()).message(); }

Status write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return fail(system_description(errno));
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

struct SpawnSettings {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  SpawnSettings() {
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;
};

// A session of its own, default signal handling, no inherited signal mask, standard streams on
// /dev/null, and every other descriptor of this process closed: the instance lock among them,
// which the program the installer starts must be able to take.
void detach(SpawnSettings& s) {
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigmask(&s.attributes, &none);
  posix_spawnattr_setsigdefault(&s.attributes, &all);
  posix_spawnattr_setflags(&s.attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_addopen(&s.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&s.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&s.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&s.actions, STDERR_FILENO + 1);
}

}  // namespace

Status write_installer(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return fail("The installer could not be saved: " + error.message() + ".");
  std::filesystem::remove(path, error);
  // Close-on-exec: a program another thread starts meanwhile must not hold the file open for
  // writing, or starting the installer would fail with "Text file busy".
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fail("The installer could not be saved: " + system_description(errno) + ".");
  auto written = write_all(fd, bytes);
  if (::close(fd) != 0 && written) written = fail(system_description(errno));
  if (!written) {
    std::filesystem::remove(path, error);
    return fail("The installer could not be saved: " + written.error() + ".");
  }
  return {};
}

Status launch_installer(const std::filesystem::path& path) {
  if (::chmod(path.c_str(), 0700) != 0) return fail("The installer could not be started: " + system_description(errno) + ".");
  SpawnSettings settings;
  detach(settings);
  std::string program = path.string();
  char* argv[] = {program.data(), nullptr};
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program.c_str(), &settings.actions, &settings.attributes, argv, environ);
  if (error != 0) return fail("The installer could not be started: " + system_description(error) + ".");
  return {};
}

}  // namespace moxlin::shell::core
