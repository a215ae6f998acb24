#include "lib/external_address.hpp"

#include <string_view>

#include "core/ascii_case.hpp"
#include "core/url_encoding.hpp"

namespace moxlin::host {
namespace {

bool asks_to_attach(std::string_view piece) {
  // Mail links are not form-encoded: "+" is a plus sign there, so only "%XX" is decoded.
  const std::string name = shell::core::ascii_lower(shell::core::percent_decode(piece.substr(0, piece.find('='))));
  return name == "attach" || name == "attachment";
}

// The query without the attachment parameters; the others stay as written, in order.
std::string without_attachments(std::string_view query) {
  std::string kept;
  for (const auto piece : shell::core::query_pieces(query)) {
    if (!asks_to_attach(piece)) kept += (kept.empty() ? "" : "&") + std::string(piece);
  }
  return kept;
}

}  // namespace

std::string external_address(shell::core::Url url) {
  url.username.clear();
  url.password.clear();
  if (url.scheme == "mailto" && url.query) {
    auto kept = without_attachments(*url.query);
    url.query = kept.empty() ? std::nullopt : std::optional(std::move(kept));
  }
  return url.text();
}

}  // namespace moxlin::host
