#include "lib/not_available.hpp"

namespace moxlin::host {

shell::CommandResult not_available_yet(shell::CommandContext&) { return shell::fail(std::string(kNotAvailableYet)); }

}  // namespace moxlin::host
