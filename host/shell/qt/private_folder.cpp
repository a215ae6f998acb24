#include "private_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace moxlin::shell::qt {

Result<std::filesystem::path> private_folder(const std::string& identifier,
                                             const std::optional<std::filesystem::path>& runtime_dir,
                                             const std::filesystem::path& temp_dir) {
  const std::filesystem::path folder =
      runtime_dir ? *runtime_dir / identifier : temp_dir / (identifier + "-" + std::to_string(::geteuid()));
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail("The private folder " + folder.string() + " could not be made: " + std::strerror(errno) + ".");
  }
  // Another user may have made a folder (or a link) of that name first, to read or replace what
  // goes in; a folder of this user's own is in nobody else's reach once its mode is 0700.
  struct stat info{};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
    return fail("The private folder " + folder.string() + " is not a folder of this user's own.");
  }
  if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
    return fail("The private folder " + folder.string() + " could not be closed to other users: " +
                std::strerror(errno) + ".");
  }
  return folder;
}

}  // namespace moxlin::shell::qt
