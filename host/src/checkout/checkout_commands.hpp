#pragma once
// open_checkout: the payment provider's checkout in a window of its own.
#include "moxlin/shell/ipc.hpp"

namespace moxlin::host::checkout {

shell::CommandSpec open_checkout_command();

}  // namespace moxlin::host::checkout
