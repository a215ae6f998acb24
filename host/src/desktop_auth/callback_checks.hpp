#pragma once
// The checks a decoded return form and its request headers must pass before the waiting sign-in
// accepts it. The listener is reachable by anything on this computer, so each check is about who
// posted the form (the browser page of our web app origin, addressed to this listener) and
// whether the sign-in link is one the web application can use.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desktop_auth/return_form.hpp"

namespace moxlin::host::desktop_auth {

inline constexpr std::size_t kMaxUidCharacters = 128;
inline constexpr std::size_t kMaxEmailBytes = 254;
inline constexpr std::size_t kMaxLinkBytes = 16384;

struct CallbackExpectation {
  std::string state_token;
  std::string origin;  // the web app origin, serialised: "https://host[:port]"
  std::string host;    // the listener's address: "127.0.0.1:<port>"
  // Builds for the local dev stack only: the Auth emulator there writes its sign-in links as
  // plain http on loopback. Release builds take https links alone.
  bool accept_loopback_http_link = false;
  // Where sign-in links may lead ("host" or "host:port", without the scheme's default port): the
  // identity provider's, and in dev builds the Auth emulator's. A link elsewhere is no sign-in
  // link of ours, whatever its query says.
  std::vector<std::string> link_hosts;
};

// The request headers the checks read; absent when the request had none.
struct CallbackHeaders {
  std::optional<std::string> origin;
  std::optional<std::string> host;
};

// The first check that failed, in the order they run.
enum class CallbackRefusal { Origin, Host, State, Uid, Email, Link };

std::optional<CallbackRefusal> refuse_callback(const CallbackHeaders& headers, const ReturnForm& form,
                                               const CallbackExpectation& expected);

// https (or, with `accept_loopback_http`, http on a loopback host), on one of `link_hosts`, at
// most kMaxLinkBytes, with the query parameters mode=signIn and a non-empty oobCode.
bool acceptable_sign_in_link(std::string_view link, bool accept_loopback_http, std::span<const std::string> link_hosts);

}  // namespace moxlin::host::desktop_auth
