#include "lib/url.hpp"

#include "lib/percent_decoding.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "lib/utf8.hpp"

namespace moxlin::host {
namespace {

using shell::fail;
using shell::Result;
using shell::Status;

struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> default_port;
};
constexpr std::array<SpecialScheme, 6> kSpecialSchemes{{
    {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}, {"ftp", 21}, {"file", std::nullopt}}};

const SpecialScheme* special_scheme(std::string_view scheme) {
  for (const auto& s : kSpecialSchemes)
    if (s.name == scheme) return &s;
  return nullptr;
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) { return lower(c); });
  return out;
}

// Which printable ASCII characters each part escapes besides controls, space and non-ASCII bytes.
constexpr std::string_view kPathEscapes = "\"#<>?`{}";
constexpr std::string_view kQueryEscapes = "\"#<>";
constexpr std::string_view kSpecialQueryEscapes = "\"#<>'";
constexpr std::string_view kFragmentEscapes = "\"<>`";
constexpr std::string_view kUserinfoEscapes = "\"#<>?`{}/:;=@[\\]^|";

std::string percent_encode(std::string_view text, std::string_view escapes, bool escape_space = true) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    bool escape = b < 0x20 || b >= 0x7F || (b == ' ' && escape_space) || escapes.find(c) != std::string_view::npos;
    if (!escape) {
      out.push_back(c);
      continue;
    }
    out.push_back('%');
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
  }
  return out;
}

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  c = lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}


// Leading and trailing controls and spaces are dropped and tabs and line breaks removed anywhere,
// as browsers do with addresses pasted from text.
std::string strip_input(std::string_view input) {
  auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!input.empty() && is_c0_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_or_space(input.back())) input.remove_suffix(1);
  std::string out;
  for (char c : input)
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  return out;
}

Result<std::string> read_scheme(std::string_view input, std::size_t& colon) {
  colon = input.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(input[0]))
    return fail("The address does not start with a scheme.");
  for (char c : input.substr(0, colon))
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.')
      return fail("The address does not start with a scheme.");
  return lower(input.substr(0, colon));
}

Result<std::optional<std::uint16_t>> read_port(std::string_view digits, const SpecialScheme* special) {
  if (digits.empty()) return std::nullopt;
  unsigned value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value > 65535)
    return fail("The address has an invalid port.");
  if (special && special->default_port == value) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

bool valid_ipv6_text(std::string_view inner) {
  return !inner.empty() && std::all_of(inner.begin(), inner.end(), [](char c) {
    return hex_value(c) >= 0 || c == ':' || c == '.';
  });
}

// Code points no host may contain; '%' is allowed in opaque hosts only (it escapes there).
bool has_forbidden_host_byte(std::string_view host, bool allow_percent) {
  constexpr std::string_view kForbidden = " #/:<>?@[\\]^|";
  return std::any_of(host.begin(), host.end(), [&](char c) {
    auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F || kForbidden.find(c) != std::string_view::npos || (c == '%' && !allow_percent);
  });
}

bool valid_utf8(std::string_view text) {
  auto decoded = utf8::decode_lossy(text);
  return utf8::encode(decoded) == text;
}

Result<std::string> read_host(std::string_view text, const SpecialScheme* special) {
  if (text.starts_with('[')) {
    if (!text.ends_with(']') || !valid_ipv6_text(text.substr(1, text.size() - 2)))
      return fail("The address has an invalid host.");
    return lower(text);
  }
  if (!special) {
    if (has_forbidden_host_byte(text, true)) return fail("The address has an invalid host.");
    return std::string(text);
  }
  std::string host = percent_decode(text);
  if (has_forbidden_host_byte(host, false) || !valid_utf8(host)) return fail("The address has an invalid host.");
  if (host.empty() && special->name != "file") return fail("The address has no host.");
  return lower(host);
}

Status read_authority(std::string_view authority, const SpecialScheme* special, Url& url) {
  auto at = authority.rfind('@');
  if (at != std::string_view::npos) {
    auto userinfo = authority.substr(0, at);
    auto colon = userinfo.find(':');
    url.username = percent_encode(userinfo.substr(0, colon), kUserinfoEscapes);
    if (colon != std::string_view::npos) url.password = percent_encode(userinfo.substr(colon + 1), kUserinfoEscapes);
    authority.remove_prefix(at + 1);
  }
  auto bracket = authority.rfind(']');
  auto colon = authority.rfind(':');
  bool port_follows = colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket);
  auto host = read_host(authority.substr(0, port_follows ? colon : authority.size()), special);
  if (!host) return fail(host.error());
  url.host = std::move(*host);
  if (port_follows) {
    auto port = read_port(authority.substr(colon + 1), special);
    if (!port) return fail(port.error());
    url.port = *port;
  }
  if (url.port && url.host->empty()) return fail("The address has a port but no host.");
  return {};
}

bool is_dot(std::string_view segment) { return segment == "." || lower(segment) == "%2e"; }
bool is_double_dot(std::string_view segment) {
  auto s = lower(segment);
  return s == ".." || s == ".%2e" || s == "%2e." || s == "%2e%2e";
}

// Resolves "." and ".." in a path that starts with "/" (or is empty).
std::string resolve_dot_segments(std::string_view path) {
  if (path.empty()) return "/";
  std::vector<std::string_view> kept;
  path.remove_prefix(1);
  for (std::size_t start = 0;;) {
    auto slash = path.find('/', start);
    auto segment = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    bool last = slash == std::string_view::npos;
    if (is_double_dot(segment) && !kept.empty()) kept.pop_back();
    if (is_dot(segment) || is_double_dot(segment)) {
      if (last) kept.push_back("");  // "/a/." and "/a/b/.." keep the trailing slash
    } else {
      kept.push_back(segment);
    }
    if (last) break;
    start = slash + 1;
  }
  std::string out;
  for (auto segment : kept) out.append("/").append(segment);
  return out.empty() ? "/" : out;
}

// Splits what follows the authority (or the scheme, for opaque paths) into path, query, fragment.
void read_tail(std::string_view tail, bool special, bool opaque, Url& url) {
  auto hash = tail.find('#');
  if (hash != std::string_view::npos) {
    url.fragment = percent_encode(tail.substr(hash + 1), kFragmentEscapes);
    tail = tail.substr(0, hash);
  }
  auto question = tail.find('?');
  if (question != std::string_view::npos) {
    url.query = percent_encode(tail.substr(question + 1), special ? kSpecialQueryEscapes : kQueryEscapes);
    tail = tail.substr(0, question);
  }
  if (opaque) {
    url.path = percent_encode(tail, "", /*escape_space=*/false);
    return;
  }
  std::string path(tail);
  if (special) std::replace(path.begin(), path.end(), '\\', '/');
  path = percent_encode(path, kPathEscapes);
  url.path = special ? resolve_dot_segments(path) : path;
}

std::size_t authority_end(std::string_view rest, bool special) {
  auto end = rest.find_first_of(special ? "/\\?#" : "/?#");
  return end == std::string_view::npos ? rest.size() : end;
}

}  // namespace

bool Url::is_special() const { return special_scheme(scheme) != nullptr; }

std::string Url::text() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (has_credentials()) out += username + (password.empty() ? "" : ":" + password) + "@";
    out += *host;
    if (port) out += ":" + std::to_string(*port);
  } else if (path.starts_with("//")) {
    out += "/.";  // keeps a path that begins with "//" from reading back as an authority
  }
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::string Url::origin() const {
  if (scheme == "blob") {
    auto inner = parse_url(path);
    if (inner && (inner->scheme == "http" || inner->scheme == "https")) return inner->origin();
    return "null";
  }
  if (!is_special() || scheme == "file" || !host) return "null";
  return scheme + "://" + *host + (port ? ":" + std::to_string(*port) : "");
}

shell::Result<Url> parse_url(std::string_view raw) {
  std::string input = strip_input(raw);
  std::size_t colon = 0;
  auto scheme = read_scheme(input, colon);
  if (!scheme) return fail(scheme.error());
  Url url;
  url.scheme = std::move(*scheme);
  const SpecialScheme* special = special_scheme(url.scheme);
  std::string_view rest = std::string_view(input).substr(colon + 1);

  bool has_authority = false;
  if (special && url.scheme != "file") {
    // Web addresses always have an authority; browsers accept any run of slashes before it.
    rest.remove_prefix(std::min(rest.find_first_not_of("/\\"), rest.size()));
    has_authority = true;
  } else if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    has_authority = true;
  }
  if (has_authority) {
    auto end = authority_end(rest, special != nullptr);
    if (auto ok = read_authority(rest.substr(0, end), special, url); !ok) return fail(ok.error());
    rest.remove_prefix(end);
  }
  bool opaque = !has_authority && !special && !rest.starts_with('/');
  read_tail(rest, special != nullptr, opaque, url);
  return url;
}

}  // namespace moxlin::host
