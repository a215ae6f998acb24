/*
 * Reads a Content-Range text into a piece range or a status query, then checks it against the
 * piece length and the upload limits. span_part cuts out the text between "bytes " and the first
 * "/". parse_upload_range splits that text and reads each number through parse_number.
 * range_matches_piece applies the limits to the result.
 */
#include "upload/upload_range.hpp"

#include <limits>
#include <string_view>

namespace moxlin::host::upload {
namespace {

constexpr std::string_view kPrefix = "bytes ";

std::optional<std::uint64_t> parse_number(std::string_view text) {
  // Only one leading '+' is dropped. A second one fails the digit test, and "+" alone leaves empty
  // text, which is refused next.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // value * 10 + digit overflows exactly when value > (kMax - digit) / 10. So
    // 18446744073709551615 is read, but 18446744073709551616 is refused at its last digit.
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// The text between the prefix and the first "/", or nothing when either is missing.
std::optional<std::string_view> span_part(std::string_view text) {
  if (!text.starts_with(kPrefix)) return std::nullopt;
  text.remove_prefix(kPrefix.size());
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  return text.substr(0, slash);
}

}  // namespace

std::optional<UploadRange> parse_upload_range(std::string_view text) {
  const auto span = span_part(text);
  if (!span) return std::nullopt;
  // The total is everything after the first "/". So "bytes 0-4/5/6" fails on "5/6", and a trailing
  // space fails too.
  const auto total = parse_number(text.substr(kPrefix.size() + span->size() + 1));
  if (!total) return std::nullopt;
  if (*span == "*") return StatusQuery{.total = *total};
  // Only the first "-" splits. "bytes 0-4-5/6" leaves "4-5" as LAST, and "-0-4" leaves FIRST
  // empty; both then fail in parse_number.
  const auto dash = span->find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto first = parse_number(span->substr(0, dash));
  const auto last = parse_number(span->substr(dash + 1));
  if (!first || !last) return std::nullopt;
  return PieceRange{.first = *first, .last = *last, .total = *total};
}

bool is_status_query_form(std::string_view text) {
  const auto span = span_part(text);
  return span && *span == "*";
}

bool range_matches_piece(std::string_view text, std::size_t piece_length) {
  const auto range = parse_upload_range(text);
  if (!range || piece_length > kMaxPieceBytes) return false;
  if (const auto* query = std::get_if<StatusQuery>(&*range)) {
    return query->total >= 1 && query->total <= kMaxUploadTotal && piece_length == 0;
  }
  const auto& piece = std::get<PieceRange>(*range);
  if (piece.total < 1 || piece.total > kMaxUploadTotal) return false;
  if (piece.first > piece.last || piece.last >= piece.total || piece_length < 1) return false;
  // No overflow: LAST is below TOTAL, which is at most kMaxUploadTotal.
  return piece.last - piece.first + 1 == piece_length;
}

}  // namespace moxlin::host::upload
