#include "desktop_auth/pending.hpp"

namespace moxlin::host::desktop_auth {

bool Pending::waiting() const {
  std::lock_guard lock(mutex_);
  return sign_in_.has_value();
}

}  // namespace moxlin::host::desktop_auth
