#pragma once
// Writing a verified installer to disk and starting it, detached, through the system. One
// implementation per platform (installer_launch_<platform>.cpp).
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "moxlin/shell/result.hpp"

namespace moxlin::shell::core {

// Writes `bytes` to `path` (replacing any earlier file there) readable and writable by the
// user only. Nothing is left behind when it fails.
Status write_installer(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Makes the file executable by the user and starts it in a session of its own, with nothing of
// this process's open files, so it keeps running after this process ends. On failure the error
// carries the system's description.
Status launch_installer(const std::filesystem::path& path);

}  // namespace moxlin::shell::core
