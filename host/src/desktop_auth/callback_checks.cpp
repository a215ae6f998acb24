#include "desktop_auth/callback_checks.hpp"

#include <algorithm>

#include "core/url_encoding.hpp"
#include "desktop_auth/loopback.hpp"
#include "core/url.hpp"
#include "core/utf8.hpp"

namespace moxlin::host::desktop_auth {
namespace {

bool visible_ascii(std::string_view value) {
  return std::ranges::all_of(value, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 32 && byte <= 126) || byte == '\t';
  });
}

bool header_is(const std::optional<std::string>& header, const std::string& expected) {
  return header && visible_ascii(*header) && *header == expected;
}

bool acceptable_uid(const std::string& uid) {
  // The form decoder let only UTF-8 through, so the lossy decode counts characters exactly.
  return !uid.empty() && shell::core::utf8::decode_lossy(uid).size() <= kMaxUidCharacters;
}

bool acceptable_email(const std::string& email) {
  return email.size() <= kMaxEmailBytes && email.find('@') != std::string::npos;
}

bool acceptable_link_scheme(const shell::core::Url& url, bool accept_loopback_http) {
  if (url.scheme == "https") return true;
  return accept_loopback_http && url.scheme == "http" && url.host && is_loopback_host(*url.host);
}

bool on_link_host(const shell::core::Url& url, std::span<const std::string> link_hosts) {
  if (!url.host) return false;
  const std::string host = *url.host + (url.port ? ":" + std::to_string(*url.port) : "");
  return std::ranges::find(link_hosts, host) != link_hosts.end();
}

}  // namespace

bool acceptable_sign_in_link(std::string_view link, bool accept_loopback_http, std::span<const std::string> link_hosts) {
  if (link.size() > kMaxLinkBytes) return false;
  auto url = shell::core::parse_url(link);
  if (!url || !acceptable_link_scheme(*url, accept_loopback_http) || !url->query) return false;
  if (url->has_credentials() || !on_link_host(*url, link_hosts)) return false;
  const auto pairs = shell::core::split_query(*url->query);
  const bool signs_in = std::ranges::any_of(pairs, [](const auto& p) { return p.first == "mode" && p.second == "signIn"; });
  const bool has_code = std::ranges::any_of(pairs, [](const auto& p) { return p.first == "oobCode" && !p.second.empty(); });
  return signs_in && has_code;
}

std::optional<CallbackRefusal> refuse_callback(const CallbackHeaders& headers, const ReturnForm& form,
                                               const CallbackExpectation& expected) {
  if (!header_is(headers.origin, expected.origin)) return CallbackRefusal::Origin;
  // A page can point a host name such as "localhost" at this address (DNS rebinding); only a
  // request addressed to the loopback address itself is ours.
  if (!header_is(headers.host, expected.host)) return CallbackRefusal::Host;
  if (form.state != expected.state_token) return CallbackRefusal::State;
  if (!acceptable_uid(form.uid)) return CallbackRefusal::Uid;
  if (!acceptable_email(form.email)) return CallbackRefusal::Email;
  if (!acceptable_sign_in_link(form.link, expected.accept_loopback_http_link, expected.link_hosts))
    return CallbackRefusal::Link;
  return std::nullopt;
}

}  // namespace moxlin::host::desktop_auth
