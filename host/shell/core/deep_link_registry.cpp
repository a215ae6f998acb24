#include "core/deep_link_registry.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace moxlin::shell::core {
namespace {

bool is_alpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

std::string lower_case(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// RFC 3986 scheme: a letter, then letters, digits, "+", "-" or ".".
bool valid_scheme(std::string_view scheme) {
  if (scheme.empty() || !is_alpha(scheme.front())) return false;
  return std::ranges::all_of(scheme, [](char c) { return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.'; });
}

bool valid_port(std::string_view port) {
  if (port.size() > 5 || !std::ranges::all_of(port, is_digit)) return false;
  return port.empty() || std::stoul(std::string(port)) <= 65535;
}

// A host of a scheme without special rules: no forbidden host characters, "%" only before two
// hex digits, or a bracketed IPv6 literal.
bool valid_opaque_host(std::string_view host) {
  if (host.starts_with('[')) {
    if (host.size() < 3 || !host.ends_with(']')) return false;
    const auto inner = host.substr(1, host.size() - 2);
    return std::ranges::all_of(inner, [](char c) { return is_hex(c) || c == ':' || c == '.'; });
  }
  static constexpr char kForbidden[] = "\0\t\n\r #/:<>?@[\\]^|";
  constexpr std::string_view forbidden{kForbidden, sizeof kForbidden - 1};
  for (std::size_t i = 0; i < host.size(); ++i) {
    if (forbidden.find(host[i]) != std::string_view::npos) return false;
    if (host[i] == '%' && (i + 2 >= host.size() || !is_hex(host[i + 1]) || !is_hex(host[i + 2]))) return false;
  }
  return true;
}

bool valid_authority(std::string_view authority) {
  const auto at = authority.rfind('@');
  const bool has_userinfo = at != std::string_view::npos;
  const auto host_port = has_userinfo ? authority.substr(at + 1) : authority;
  const auto colon = host_port.starts_with('[') ? host_port.find(':', host_port.find(']')) : host_port.find(':');
  const auto host = host_port.substr(0, colon);
  const bool has_port = colon != std::string_view::npos;
  if (host.empty()) return !has_userinfo && !has_port;  // "scheme:///path" has an empty host
  return valid_opaque_host(host) && (!has_port || valid_port(host_port.substr(colon + 1)));
}

// The lower-case scheme of `text` when it parses as an absolute URL; empty otherwise.
std::string absolute_url_scheme(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || !valid_scheme(text.substr(0, colon))) return {};
  const auto rest = text.substr(colon + 1);
  if (rest.starts_with("//")) {
    const auto authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    if (!valid_authority(authority)) return {};
  }
  return lower_case(text.substr(0, colon));
}

}  // namespace

DeepLinkRegistry::DeepLinkRegistry(std::vector<std::string> schemes,
                                   std::function<void(const std::vector<std::string>&)> notify)
    : notify_(std::move(notify)) {
  set_schemes(std::move(schemes));
}

void DeepLinkRegistry::set_schemes(std::vector<std::string> schemes) {
  for (auto& scheme : schemes) scheme = lower_case(scheme);
  std::lock_guard lock(mutex_);
  schemes_ = std::move(schemes);
}

std::optional<std::vector<std::string>> DeepLinkRegistry::current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

std::vector<std::string> DeepLinkRegistry::deliver(const std::vector<std::string>& args, bool notify) {
  std::vector<std::string> links;
  {
    std::lock_guard lock(mutex_);
    for (const auto& arg : args) {
      const auto scheme = absolute_url_scheme(arg);
      if (!scheme.empty() && std::ranges::find(schemes_, scheme) != schemes_.end()) links.push_back(arg);
    }
    if (!links.empty()) current_ = links;
  }
  // Outside the lock: the notification may reach code that asks for current() again.
  if (!links.empty() && notify && notify_) notify_(links);
  return links;
}

}  // namespace moxlin::shell::core
