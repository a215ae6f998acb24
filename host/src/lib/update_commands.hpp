#pragma once
// The host's part of update handling: recording an update failure in the log, and telling the
// page that this edition updates itself (no app store manages it).
#include <cstddef>
#include <string>
#include <string_view>

#include "moxlin/shell/ipc.hpp"

namespace moxlin::host {

inline constexpr std::size_t kMaxUpdateDetailCharacters = 1200;

// "restart" stays; any other text, other casings included, is "install".
std::string update_phase(std::string_view phase);
// Without control characters (U+0000-U+001F, U+007F-U+009F), cut to the first 1,200 characters;
// malformed UTF-8 bytes become U+FFFD.
std::string clean_update_detail(std::string_view detail);

shell::CommandSpec report_update_failure_command();
shell::CommandSpec store_managed_updates_command();

}  // namespace moxlin::host
