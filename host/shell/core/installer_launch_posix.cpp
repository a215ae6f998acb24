#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "core/installer_launch.hpp"

extern char** environ;

namespace moxlin::shell::core {

// A memory file sealed against every change: no write, no growing, no shrinking, and no further
// seals, so not even this process (nor anyone who reaches it through /proc) can alter the bytes
// between their verification and their start.
class HeldInstaller {
 public:
  HeldInstaller(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~HeldInstaller() { ::close(fd_); }
  HeldInstaller(const HeldInstaller&) = delete;
  HeldInstaller& operator=(const HeldInstaller&) = delete;
  int descriptor() const { return fd_; }
  const std::string& name() const { return name_; }

 private:
  int fd_;
  std::string name_;
};

namespace {

// The descriptor the started installer finds its own image at; the kernel runs it from there.
constexpr int kImageDescriptor = STDERR_FILENO + 1;
constexpr unsigned kAllSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;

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
// /dev/null, the installer's image on descriptor 3 (a script's interpreter reads it from there),
// and every other descriptor of this process closed: the instance lock among them, which the
// program the installer starts must be able to take.
void detach(SpawnSettings& s, int image) {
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
  // Also clears close-on-exec when the hold already sits on that descriptor.
  posix_spawn_file_actions_adddup2(&s.actions, image, kImageDescriptor);
  posix_spawn_file_actions_addclosefrom_np(&s.actions, kImageDescriptor + 1);
}

}  // namespace

Result<std::shared_ptr<const HeldInstaller>> hold_installer(std::span<const std::uint8_t> bytes, const std::string& name) {
  const int fd = ::memfd_create(name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return fail("The installer could not be kept: " + system_description(errno) + ".");
  auto held = std::make_shared<const HeldInstaller>(fd, name);
  if (auto written = write_all(fd, bytes); !written) return fail("The installer could not be kept: " + written.error() + ".");
  if (::fcntl(fd, F_ADD_SEALS, kAllSeals) != 0) {
    return fail("The installer could not be kept: " + system_description(errno) + ".");
  }
  return held;
}

Result<std::vector<std::uint8_t>> held_bytes(const HeldInstaller& installer) {
  struct stat info{};
  if (::fstat(installer.descriptor(), &info) != 0) return fail(system_description(errno));
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t got = ::pread(installer.descriptor(), bytes.data() + at, bytes.size() - at, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return fail(got < 0 ? system_description(errno) : "The held installer is shorter than it was.");
    at += static_cast<std::size_t>(got);
  }
  return bytes;
}

Status launch_installer(const HeldInstaller& installer) {
  SpawnSettings settings;
  detach(settings, installer.descriptor());
  // Started from its descriptor, so no path another program could swap is ever looked up.
  std::string image = "/proc/self/fd/" + std::to_string(kImageDescriptor);
  std::string program = installer.name();
  char* argv[] = {program.data(), nullptr};
  pid_t pid = 0;
  const int error = posix_spawn(&pid, image.c_str(), &settings.actions, &settings.attributes, argv, environ);
  if (error != 0) return fail("The installer could not be started: " + system_description(error) + ".");
  return {};
}

}  // namespace moxlin::shell::core
