/*
 * Parses semantic version text into SemanticVersion and orders two versions by precedence.
 * parse_semantic_version cuts off build metadata at the first '+' and validates it. It then splits
 * the rest at the first '-' into three numbers and pre-release identifiers, and keeps only what
 * compare uses. split keeps empty pieces, so doubled, leading or trailing dots show up as empty
 * identifiers that validation refuses.
 */
#include "core/semantic_version.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace moxlin::shell::core {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
bool all_digits(std::string_view s) { return !s.empty() && std::ranges::all_of(s, is_digit); }

// A numeric identifier: digits without a leading zero (a lone "0" is fine), fitting 64 bits.
std::optional<std::uint64_t> numeric_identifier(std::string_view s) {
  // Leading zeros are refused before conversion. from_chars reports values beyond 2^64-1 as out of
  // range, so "18446744073709551616" gives nothing.
  if (!all_digits(s) || (s.size() > 1 && s.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Examples: "a..b" gives {"a", "", "b"}, and an empty text gives {""}, never an empty list.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool valid_identifiers(const std::vector<std::string_view>& identifiers, bool numeric_rule) {
  return std::ranges::all_of(identifiers, [numeric_rule](std::string_view id) {
    if (id.empty() || !std::ranges::all_of(id, is_identifier_char)) return false;
    // Pre-release numbers may not have leading zeros; build metadata has no such rule.
    return !numeric_rule || !all_digits(id) || numeric_identifier(id).has_value();
  });
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  // Numeric pre-release identifiers reaching here have no leading zeros, which the length-first
  // rule below relies on. For example, "2" is below "11" because it is shorter.
  const bool a_numeric = all_digits(a);
  const bool b_numeric = all_digits(b);
  if (a_numeric && b_numeric) {
    // Equal-length digit strings without leading zeros order like their values.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a <=> b;
  }
  // A numeric identifier ranks below any alphanumeric one. Two alphanumeric ones compare byte by
  // byte in ASCII, so "Beta" is below "alpha".
  if (a_numeric != b_numeric) return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a <=> b;
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  const auto plus = text.find('+');
  // Build metadata is validated even though it is dropped, so "1.0.0+" has one empty identifier
  // and is refused.
  if (plus != std::string_view::npos && !valid_identifiers(split(text.substr(plus + 1), '.'), false)) return std::nullopt;
  const auto core_and_pre = text.substr(0, plus);
  // Only the first dash splits, so later dashes belong to pre-release identifiers. A leading dash,
  // as in "-1.0.0", leaves an empty core that fails the three-number check.
  const auto dash = core_and_pre.find('-');

  const auto numbers = split(core_and_pre.substr(0, dash), '.');
  if (numbers.size() != 3) return std::nullopt;
  SemanticVersion version;
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto value = numeric_identifier(numbers[i]);
    if (!value) return std::nullopt;
    *fields[i] = *value;
  }
  if (dash != std::string_view::npos) {
    const auto identifiers = split(core_and_pre.substr(dash + 1), '.');
    if (!valid_identifiers(identifiers, true)) return std::nullopt;
    for (auto id : identifiers) version.pre_release.emplace_back(id);
  }
  return version;
}

std::strong_ordering compare(const SemanticVersion& a, const SemanticVersion& b) {
  if (auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); c != 0) return c;
  // A release outranks every pre-release of the same numbers.
  if (a.pre_release.empty() != b.pre_release.empty()) {
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  const auto common = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (auto c = compare_identifier(a.pre_release[i], b.pre_release[i]); c != 0) return c;
  }
  // When the common prefix is equal, the longer list ranks higher, so 1.0.0-alpha is below
  // 1.0.0-alpha.1.
  return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace moxlin::shell::core
