#pragma once
// Holding a verified installer and starting it, detached, through the system. One implementation
// per platform (installer_launch_<platform>.cpp).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "moxlin/shell/result.hpp"

namespace moxlin::shell::core {

// A verified installer's bytes, held where nothing can change them any more, this user's other
// programs included (on Linux a sealed memory file that never touches the disk). What starts is
// exactly what was verified. Defined per platform.
class HeldInstaller;

// Copies `bytes` into a new hold. `name` is what the system shows for it (letters, digits, ".",
// "-" and "_").
Result<std::shared_ptr<const HeldInstaller>> hold_installer(std::span<const std::uint8_t> bytes, const std::string& name);

// The held bytes, read back from the hold.
Result<std::vector<std::uint8_t>> held_bytes(const HeldInstaller& installer);

// Starts the held installer in a session of its own, with nothing of this process's open files
// but its own image, so it keeps running after this process ends. On failure the error carries
// the system's description.
Status launch_installer(const HeldInstaller& installer);

}  // namespace moxlin::shell::core
