#pragma once
// The one answer of every command whose behaviour is not part of this build yet. Their table
// entries, argument decoding and modes are real; only the body answers this.
#include <string_view>

#include "moxlin/shell/ipc.hpp"

namespace moxlin::host {

inline constexpr std::string_view kNotAvailableYet = "Not available in this build yet.";

shell::CommandResult not_available_yet(shell::CommandContext&);

}  // namespace moxlin::host
