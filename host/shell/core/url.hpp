#pragma once
// A small parser for absolute URLs, following the web's URL rules where they matter to the host:
// which scheme an address uses, whether it carries credentials, which origin it belongs to, and
// the normalised text handed to the system opener (lower-case scheme and host of web addresses,
// default ports dropped, "/" for an empty path, dot segments resolved, unsafe bytes escaped).
// Hosts are read as browsers read them (core/url_host.hpp). Where the result still differs from
// the web's URL rules, the difference is deliberate and listed in url_reference_test.cpp.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "moxlin/shell/result.hpp"

namespace moxlin::shell::core {

struct Url {
  std::string scheme;  // lower case
  std::string username;
  std::string password;
  std::optional<std::string> host;  // present when the address has an authority ("//...")
  std::optional<std::uint16_t> port;  // absent when none was written or it is the scheme's default
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // http, https, ws, wss, ftp and file: the schemes whose addresses are host-based paths.
  bool is_special() const;
  bool has_credentials() const { return !username.empty() || !password.empty(); }
  // The normalised text.
  std::string text() const;
  // The serialised origin: "scheme://host[:port]" for web addresses, the inner address's origin
  // for "blob:", "null" for everything else (opaque origins).
  std::string origin() const;
};

// Fails with a sentence when `input` is not an absolute URL.
Result<Url> parse_url(std::string_view input);

}  // namespace moxlin::shell::core
