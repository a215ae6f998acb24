/*
 * Builds the sign-in settings from the build configuration, checks that the configured web origin
 * is a place the sign-in may send users, and assembles the browser address that carries the
 * listener's callback and the state token. The serialised origin from sign_in_web_origin is what
 * sign_in_url is given as its base. Provider names are checked on their own, by exact match
 * against a fixed list.
 */
#include "desktop_auth/sign_in_address.hpp"

#include <moxlin/build_config.hpp>

#include <array>

#include "core/url_encoding.hpp"
#include "desktop_auth/loopback.hpp"
#include "core/url.hpp"

namespace moxlin::host::desktop_auth {
namespace {

using shell::core::form_encode;

bool is_local_debug_server(const shell::core::Url& url) { return url.scheme == "http" && url.host && is_loopback_host(*url.host); }

}  // namespace

SignInSettings build_sign_in_settings() {
  auto origin = shell::core::parse_url(build_config::kWebAppOrigin);
  // The web host is the one the origin setting names: a release build's origin must be https on
  // it, and a malformed origin is refused before the host is ever quoted.
  std::string web_host = origin && origin->host ? *origin->host : std::string();
  std::vector<std::string> link_hosts{build_config::kIdentityProviderLinkHost};
  // The emulator host joins the link hosts only when its setting is a non-empty string.
  if (*build_config::kAuthEmulatorHost) link_hosts.emplace_back(build_config::kAuthEmulatorHost);
  return {.web_app_origin = build_config::kWebAppOrigin,
          .web_host = std::move(web_host),
          .accept_local_debug_server = build_config::kAcceptLoopbackHttp,
          .link_hosts = std::move(link_hosts)};
}

bool is_sign_in_provider(std::string_view provider) {
  static constexpr std::array<std::string_view, 4> kProviders{"apple", "microsoft", "google", "github"};
  for (auto known : kProviders)
    if (provider == known) return true;
  return false;
}

shell::Result<std::string> sign_in_web_origin(const SignInSettings& settings) {
  auto url = shell::core::parse_url(settings.web_app_origin);
  if (!url) return shell::fail("Invalid desktop web URL");
  // The host is compared after parsing, and the port is not compared, so the tests show an
  // upper-case host and port 8443 passing; credentials refuse even the right host.
  const bool on_web_host = url->scheme == "https" && url->host == settings.web_host;
  const bool debug_server = settings.accept_local_debug_server && is_local_debug_server(*url);
  if ((!on_web_host && !debug_server) || url->has_credentials())
    return shell::fail("Desktop sign-in must use " + settings.web_host + " or a local debug server");
  return url->origin();
}

shell::Result<std::string> sign_in_url(std::string_view web_origin, std::string_view listener_address,
                                       std::string_view state_token, const std::optional<std::string>& provider) {
  std::string query = "callback=" + form_encode("http://" + std::string(listener_address) + "/callback") +
                      "&state=" + form_encode(state_token);
  if (provider) query += "&provider=" + form_encode(*provider);
  auto url = shell::core::parse_url(std::string(web_origin) + "/signin/desktop?" + query);
  // Reparsing the whole address refuses an origin that does not combine into a URL with a host.
  if (!url || !url->host) return shell::fail("Invalid sign-in address");
  return url->text();
}

}  // namespace moxlin::host::desktop_auth
