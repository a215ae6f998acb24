#include "desktop_auth/state_token.hpp"

#include <sodium.h>

#include "core/uuid.hpp"

namespace moxlin::host::desktop_auth {

shell::Result<std::string> make_state_token() {
  // The UUIDs come from libsodium, which aborts if its source fails later; asking first turns a
  // source that cannot be set up into an answer instead.
  if (sodium_init() < 0) return shell::fail("The random source is not available.");
  using shell::core::random_uuid;
  using shell::core::UuidForm;
  return random_uuid(UuidForm::Simple) + random_uuid(UuidForm::Simple);
}

}  // namespace moxlin::host::desktop_auth
