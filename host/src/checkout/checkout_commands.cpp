#include "checkout/checkout_commands.hpp"

#include "lib/not_available.hpp"

namespace moxlin::host::checkout {

using shell::ArgType;

shell::CommandSpec open_checkout_command() {
  return {.name = "open_checkout",
          .mode = shell::Mode::Async,
          .args = {{"id", ArgType::Text}, {"project", ArgType::Text}, {"kind", ArgType::Text}, {"url", ArgType::Text}},
          .body = not_available_yet};
}

}  // namespace moxlin::host::checkout
