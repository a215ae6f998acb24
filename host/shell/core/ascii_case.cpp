/*
 * Locale-free ASCII case folding: only A-Z map to a-z, and every other byte passes through
 * unchanged.
 */
#include "core/ascii_case.hpp"

#include <algorithm>

namespace moxlin::shell::core {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // Strings of different lengths compare unequal; strings of equal length are compared byte by
  // byte after folding.
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace moxlin::shell::core
