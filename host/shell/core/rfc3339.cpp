/*
 * Validates RFC 3339 date-times by walking one cursor through the text. read_date, expect for the
 * separator, read_time and read_offset each consume their part and advance the shared position.
 * is_rfc3339_date_time then demands that the cursor stop exactly at the end of the text. A reader
 * returns false at the first mismatch without restoring the cursor, which does no harm because the
 * whole check then fails.
 */
#include "core/rfc3339.hpp"

#include <optional>

namespace moxlin::shell::core {
namespace {

// Reads exactly `width` digits at `at`, moving past them.
std::optional<int> digits(std::string_view text, std::size_t& at, std::size_t width) {
  // Fails when fewer than width characters remain or any of them is not a digit, and the cursor
  // moves only on success. Widths here are at most 4, so the value stays far inside int.
  if (at + width > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  at += width;
  return value;
}

bool expect(std::string_view text, std::size_t& at, std::string_view any_of) {
  if (at >= text.size() || any_of.find(text[at]) == std::string_view::npos) return false;
  ++at;
  return true;
}

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Callers pass a month already checked to lie in 1-12, so the table index stays in range.
int days_in_month(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

bool read_date(std::string_view text, std::size_t& at) {
  const auto year = digits(text, at, 4);
  if (!year || !expect(text, at, "-")) return false;
  const auto month = digits(text, at, 2);
  if (!month || *month < 1 || *month > 12 || !expect(text, at, "-")) return false;
  const auto day = digits(text, at, 2);
  return day && *day >= 1 && *day <= days_in_month(*year, *month);
}

bool read_time(std::string_view text, std::size_t& at) {
  const auto hour = digits(text, at, 2);
  if (!hour || *hour > 23 || !expect(text, at, ":")) return false;
  const auto minute = digits(text, at, 2);
  if (!minute || *minute > 59 || !expect(text, at, ":")) return false;
  const auto second = digits(text, at, 2);
  // 60 is allowed in any minute, because the leap second is not tied to a particular date.
  if (!second || *second > 60) return false;
  if (at < text.size() && text[at] == '.') {
    ++at;
    const auto fraction_start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    // A dot must be followed by at least one digit, and any number of digits is taken.
    if (at == fraction_start) return false;
  }
  return true;
}

bool read_offset(std::string_view text, std::size_t& at) {
  if (expect(text, at, "Zz")) return true;
  if (!expect(text, at, "+-")) return false;
  const auto hours = digits(text, at, 2);
  if (!hours || *hours > 23 || !expect(text, at, ":")) return false;
  const auto minutes = digits(text, at, 2);
  return minutes && *minutes <= 59;
}

}  // namespace

bool is_rfc3339_date_time(std::string_view text) {
  std::size_t at = 0;
  return read_date(text, at) && expect(text, at, "Tt ") && read_time(text, at) && read_offset(text, at) &&
         at == text.size();
}

}  // namespace moxlin::shell::core
