#pragma once
// Semantic versions (major.minor.patch, optional pre-release and build parts) and their order,
// which decides whether a published release is newer than the running program.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moxlin::shell::core {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers; empty for a release
  // Build metadata is read but plays no part in the order, so it is not kept.
};

// Nothing when `text` is not a semantic version (leading zeros, empty parts, stray characters).
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// Precedence: numbers first; a pre-release comes before its release; pre-release identifiers
// compare one by one, numeric ones by value and below alphanumeric ones, a shorter list first.
std::strong_ordering compare(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace moxlin::shell::core
