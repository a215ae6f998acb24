#include "lib/external_address.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "lib/percent_decoding.hpp"

namespace moxlin::host {
namespace {

bool asks_to_attach(std::string_view pair) {
  std::string name = percent_decode(pair.substr(0, pair.find('=')));
  std::ranges::transform(name, name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name == "attach" || name == "attachment";
}

// The query without the attachment parameters; the others stay as written, in order.
std::string without_attachments(std::string_view query) {
  std::string kept;
  while (true) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    if (!pair.empty() && !asks_to_attach(pair)) kept += (kept.empty() ? "" : "&") + std::string(pair);
    if (amp == std::string_view::npos) return kept;
    query.remove_prefix(amp + 1);
  }
}

}  // namespace

std::string external_address(Url url) {
  url.username.clear();
  url.password.clear();
  if (url.scheme == "mailto" && url.query) {
    auto kept = without_attachments(*url.query);
    url.query = kept.empty() ? std::nullopt : std::optional(std::move(kept));
  }
  return url.text();
}

}  // namespace moxlin::host
