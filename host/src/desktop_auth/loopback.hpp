#pragma once
// Host names that always mean this computer, as the URL parser writes them.
#include <string_view>

namespace moxlin::host::desktop_auth {

inline bool is_loopback_host(std::string_view host) {
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

}  // namespace moxlin::host::desktop_auth
