#include "core/deep_link_registry.hpp"

#include <algorithm>
#include <string_view>

#include "core/ascii_case.hpp"
#include "core/url.hpp"

namespace moxlin::shell::core {
namespace {

// Blank characters at either end, or a tab or line break anywhere, make an argument a bit of
// text rather than a link, although the URL parser would read past them.
bool has_blank_padding(std::string_view text) {
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  return text.empty() || blank(text.front()) || blank(text.back()) || text.find_first_of("\t\n\r") != std::string_view::npos;
}

// The scheme of `text` when it parses as an absolute URL; empty otherwise.
std::string absolute_url_scheme(std::string_view text) {
  if (has_blank_padding(text)) return {};
  const auto url = parse_url(text);
  return url ? url->scheme : std::string();
}

}  // namespace

DeepLinkRegistry::DeepLinkRegistry(std::vector<std::string> schemes,
                                   std::function<void(const std::vector<std::string>&)> notify)
    : notify_(std::move(notify)) {
  set_schemes(std::move(schemes));
}

void DeepLinkRegistry::set_schemes(std::vector<std::string> schemes) {
  for (auto& scheme : schemes) scheme = ascii_lower(scheme);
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
