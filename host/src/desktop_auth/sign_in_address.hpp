#pragma once
// Where the browser sign-in happens: the web app origin this build may send users to, the
// providers the page knows, and the address handed to the browser.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "moxlin/shell/result.hpp"

namespace moxlin::host::desktop_auth {

struct SignInSettings {
  std::string web_app_origin;  // the origin serving the browser sign-in page
  std::string web_host;        // the only host an https web app origin may have
  // Builds for the local dev stack also accept a plain-http origin on loopback (the local
  // debug server); release builds never do.
  bool accept_local_debug_server = false;
  // The hosts returned sign-in links may lead to: the identity provider's, and in dev builds the
  // Auth emulator's ("host" or "host:port").
  std::vector<std::string> link_hosts;
};

// The settings of this build.
SignInSettings build_sign_in_settings();

// "google", "apple", "microsoft" or "github", exactly as written.
bool is_sign_in_provider(std::string_view provider);

// The web app origin serialised as an origin ("scheme://host[:port]"), or the command's error
// sentence when the setting does not parse or names a place the sign-in must not go.
shell::Result<std::string> sign_in_web_origin(const SignInSettings& settings);

// <web origin>/signin/desktop?callback=http://<listener>/callback&state=<token>[&provider=<p>],
// each value form-encoded; "Invalid sign-in address" when that does not make an address.
shell::Result<std::string> sign_in_url(std::string_view web_origin, std::string_view listener_address,
                                       std::string_view state_token, const std::optional<std::string>& provider);

}  // namespace moxlin::host::desktop_auth
