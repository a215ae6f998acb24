/*
 * Parses a signature's trusted comment into name/value fields and requires its version and
 * platform fields to equal those of the offered release. An installer signed for another version
 * or platform is then refused even though its signature verifies.
 */
#include "core/signed_release.hpp"

#include "core/minisign.hpp"

namespace moxlin::shell::core {
namespace {

bool is_separator(char c) { return c == ' ' || c == '\t'; }

// Returns the field's value, or the text "(none)" when the comment lacks it, so the error sentence
// always shows something. std::less<> lets find take a string_view without building a string.
std::string named(const std::map<std::string, std::string, std::less<>>& fields, std::string_view name) {
  const auto it = fields.find(name);
  return it == fields.end() ? std::string("(none)") : it->second;
}

}  // namespace

Result<std::map<std::string, std::string, std::less<>>> trusted_comment_fields(std::string_view comment) {
  std::map<std::string, std::string, std::less<>> fields;
  std::size_t at = 0;
  while (at < comment.size()) {
    // Tabs and spaces between fields are skipped, so runs of separators, or leading and trailing
    // ones, never make an empty field.
    if (is_separator(comment[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < comment.size() && !is_separator(comment[end])) ++end;
    const std::string_view field = comment.substr(at, end - at);
    // Only the first colon splits, so "file:a:b" gives name "file" with value "a:b", and
    // "version:" gives an empty value.
    const auto colon = field.find(':');
    // A token without a colon, such as "broken", or with an empty name, such as ":1.0.36", makes
    // the whole comment unreadable.
    if (colon == std::string_view::npos || colon == 0) return fail("The signature's trusted comment cannot be read.");
    if (!fields.emplace(field.substr(0, colon), field.substr(colon + 1)).second) {
      return fail("The signature's trusted comment names \"" + std::string(field.substr(0, colon)) + "\" twice.");
    }
    at = end;
  }
  // An empty or all-separator comment yields an empty map rather than an error;
  // check_signed_release then sees both fields as "(none)".
  return fields;
}

Status check_signed_release(std::string_view comment, std::string_view version, std::string_view platform) {
  const auto fields = trusted_comment_fields(comment);
  if (!fields) return fail(std::string(kSignatureMismatch) + ": " + fields.error());
  const std::string signed_version = named(*fields, "version");
  const std::string signed_platform = named(*fields, "platform");
  // Comparison is exact: "1.0.360" does not match "1.0.36", and a missing field never matches.
  if (signed_version == version && signed_platform == platform) return {};
  return fail(std::string(kSignatureMismatch) + ": the installer was signed as version " + signed_version + " for " +
              signed_platform + ", not as version " + std::string(version) + " for " + std::string(platform) + ".");
}

}  // namespace moxlin::shell::core
