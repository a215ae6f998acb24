/*
 * Parses an absolute address into a Url and writes it back out. parse_url strips the input, reads
 * the scheme, and uses the scheme table to decide whether an authority follows. read_authority
 * splits off credentials, hands the host to the url_host parsers and drops default ports.
 * read_tail then cuts fragment, query and path in that order, escaping each part with its own
 * character set and resolving dot segments. The same table decides is_special and which port
 * counts as a default; text() serialises the fields, and origin() derives the origin, reparsing
 * the path of blob addresses.
 */
#include "core/url.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "core/ascii_case.hpp"
#include "core/url_encoding.hpp"
#include "core/url_host.hpp"

namespace moxlin::shell::core {
namespace {

// default_port is empty for file, so no port written on a file address is ever dropped as a
// default.
struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> default_port;
};
constexpr std::array<SpecialScheme, 6> kSpecialSchemes{{
    {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}, {"ftp", 21}, {"file", std::nullopt}}};

// A linear search of the six entries; the pointer refers into the constexpr table and stays valid
// for the whole program, and an unknown scheme gives nullptr, which every caller treats as not
// special.
const SpecialScheme* special_scheme(std::string_view scheme) {
  for (const auto& s : kSpecialSchemes)
    if (s.name == scheme) return &s;
  return nullptr;
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Which printable ASCII characters each part escapes besides controls, space and non-ASCII bytes.
constexpr std::string_view kPathEscapes = "\"#<>?`{}";
constexpr std::string_view kQueryEscapes = "\"#<>";
constexpr std::string_view kSpecialQueryEscapes = "\"#<>'";
constexpr std::string_view kFragmentEscapes = "\"<>`";
constexpr std::string_view kUserinfoEscapes = "\"#<>?`{}/:;=@[\\]^|";

// Leading and trailing controls and spaces are dropped and tabs and line breaks removed anywhere,
// as browsers do with addresses pasted from text.
std::string strip_input(std::string_view input) {
  // The cast keeps bytes from 0x80 up, negative as a signed char, from counting as controls, so
  // UTF-8 at either end survives the trim.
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
  return ascii_lower(input.substr(0, colon));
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

Status read_authority(std::string_view authority, const SpecialScheme* special, Url& url) {
  // The last "@" ends the userinfo, so in "a@b@host" the userinfo is "a@b" and its inner "@" gets
  // escaped; the password starts after the first ":" of it.
  auto at = authority.rfind('@');
  if (at != std::string_view::npos) {
    auto userinfo = authority.substr(0, at);
    auto colon = userinfo.find(':');
    url.username = percent_encode(userinfo.substr(0, colon), kUserinfoEscapes);
    if (colon != std::string_view::npos) url.password = percent_encode(userinfo.substr(colon + 1), kUserinfoEscapes);
    authority.remove_prefix(at + 1);
    if (authority.empty()) return fail("The address has no host.");
  }
  // A colon starts a port only when it follows any "]": in "[::1]:8080" it does, in "[::1]" every
  // colon belongs to the host.
  auto bracket = authority.rfind(']');
  auto colon = authority.rfind(':');
  bool port_follows = colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket);
  const auto host_text = authority.substr(0, port_follows ? colon : authority.size());
  auto host = special ? parse_special_host(host_text) : parse_opaque_host(host_text);
  if (!host) return fail(host.error());
  // Web addresses need a host; only a file address may have the empty one.
  if (special && host->empty() && special->name != "file") return fail("The address has no host.");
  // A file address on this machine has the empty host, whichever way it names the machine.
  if (special && special->name == "file" && *host == "localhost") host->clear();
  url.host = std::move(*host);
  if (port_follows) {
    auto port = read_port(authority.substr(colon + 1), special);
    if (!port) return fail(port.error());
    url.port = *port;
  }
  if (url.port && url.host->empty()) return fail("The address has a port but no host.");
  return {};
}

// Compared in lower case, so "%2E" counts as well.
bool is_dot(std::string_view segment) { return segment == "." || ascii_lower(segment) == "%2e"; }
bool is_double_dot(std::string_view segment) {
  auto s = ascii_lower(segment);
  return s == ".." || s == ".%2e" || s == "%2e." || s == "%2e%2e";
}

// Resolves "." and ".." in a path that starts with "/".
std::string resolve_dot_segments(std::string_view path) {
  std::vector<std::string_view> kept;
  path.remove_prefix(1);
  // Splits at every "/"; ".." pops the last kept segment but never goes above the root, and a
  // final "." or ".." leaves an empty segment. For "/a/b/../c" the kept segments are a and c,
  // giving "/a/c"; "/.." keeps only the empty segment and gives "/".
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
  // The fragment is cut first, so a "?" after "#" stays in it: "a#b?c" has fragment "b?c" and no
  // query.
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
  // An opaque path, as in "mailto:a@b", escapes only controls and non-ASCII bytes, keeps its
  // spaces and is never dot-resolved.
  if (opaque) {
    url.path = percent_encode(tail, "", /*escape_space=*/false);
    return;
  }
  std::string path(tail);
  // Backslashes become slashes before escaping, so none reaches the path of a web or file address.
  if (special) std::replace(path.begin(), path.end(), '\\', '/');
  path = percent_encode(path, kPathEscapes);
  // A web or file address always has a path, at least "/"; other schemes may have an empty one.
  if (special && !path.starts_with('/')) path.insert(0, "/");
  // A non-empty path starts with "/" here, as resolve_dot_segments needs: authority_end stops at
  // "/", "?" or "#", and a non-opaque path without an authority starts with "/".
  url.path = path.empty() ? path : resolve_dot_segments(path);
}

// "//" starts an authority; web and file addresses take "\\" for "/" as well.
bool starts_authority(std::string_view rest, bool special) {
  // Only the first two characters decide; a third slash stays in the path.
  const auto slash = [&](std::size_t i) { return i < rest.size() && (rest[i] == '/' || (special && rest[i] == '\\')); };
  return slash(0) && slash(1);
}

// The end is the first "/", "?" or "#" (or backslash for special schemes), or the end of the text.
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
    // The password is written only when non-empty, so a username alone gives "user@" with no empty
    // ":".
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
  // Ports kept in the Url are never defaults, so the origin shows a port only when it differs from
  // the scheme's.
  return scheme + "://" + *host + (port ? ":" + std::to_string(*port) : "");
}

Result<Url> parse_url(std::string_view raw) {
  std::string input = strip_input(raw);
  std::size_t colon = 0;
  auto scheme = read_scheme(input, colon);
  if (!scheme) return fail(scheme.error());
  Url url;
  url.scheme = std::move(*scheme);
  const SpecialScheme* special = special_scheme(url.scheme);
  std::string_view rest = std::string_view(input).substr(colon + 1);

  bool has_authority = false;
  // Only special schemes other than file go straight to the authority; file and all other schemes
  // need two slashes.
  if (special && url.scheme != "file") {
    // Web addresses always have an authority; browsers accept any run of slashes before it.
    rest.remove_prefix(std::min(rest.find_first_not_of("/\\"), rest.size()));
    has_authority = true;
  } else if (starts_authority(rest, special != nullptr)) {
    rest.remove_prefix(2);
    has_authority = true;
  }
  if (has_authority) {
    auto end = authority_end(rest, special != nullptr);
    if (auto ok = read_authority(rest.substr(0, end), special, url); !ok) return fail(ok.error());
    rest.remove_prefix(end);
  }
  // A file address written without "//" is still on this machine: it has the empty host.
  if (special && !has_authority) url.host.emplace();
  // Opaque when there is neither an authority nor a leading "/": "mailto:x" is, "foo:/x" is not.
  bool opaque = !has_authority && !special && !rest.starts_with('/');
  read_tail(rest, special != nullptr, opaque, url);
  return url;
}

}  // namespace moxlin::shell::core
