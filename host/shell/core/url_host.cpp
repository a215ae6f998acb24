#include "core/url_host.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/ascii_case.hpp"
#include "core/url_encoding.hpp"
#include "core/utf8.hpp"

namespace moxlin::shell::core {
namespace {

using Ipv6Address = std::array<std::uint16_t, 8>;

Result<std::string> invalid_host() { return fail("The address has an invalid host."); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

// One dotted part of an IPv4 address: decimal, octal after a leading "0", hex after "0x".
// Values beyond 32 bits are capped: they fail the range checks just the same.
std::optional<std::uint64_t> ipv4_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  unsigned radix = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    radix = 16;
    text.remove_prefix(2);
  } else if (text.size() >= 2 && text[0] == '0') {
    radix = 8;
    text.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char c : text) {
    const int digit = hex_digit_value(c);
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) return std::nullopt;
    value = std::min<std::uint64_t>(value * radix + static_cast<unsigned>(digit), std::uint64_t{1} << 40);
  }
  return value;
}

// A name whose last label is a number is an IPv4 address to a browser, or no host at all.
bool ends_in_number(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const auto last = parts.back();
  if (!last.empty() && std::ranges::all_of(last, is_digit)) return true;
  return ipv4_number(last).has_value();
}

Result<std::string> parse_ipv4(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return invalid_host();
  std::vector<std::uint64_t> numbers;
  for (const auto part : parts) {
    const auto number = ipv4_number(part);
    if (!number) return invalid_host();
    numbers.push_back(*number);
  }
  // Every part but the last is one byte; the last fills the bytes that remain.
  if (std::any_of(numbers.begin(), numbers.end() - 1, [](std::uint64_t n) { return n > 255; })) return invalid_host();
  if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return invalid_host();
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift > 0) out.push_back('.');
  }
  return out;
}

// The dotted IPv4 tail of an IPv6 address ("::ffff:1.2.3.4") into its last two pieces.
bool read_ipv4_tail(std::string_view text, std::size_t& at, Ipv6Address& address, std::size_t& piece) {
  if (piece > 6) return false;
  int numbers_seen = 0;
  while (at < text.size()) {
    if (numbers_seen > 0) {
      if (text[at] != '.' || numbers_seen >= 4) return false;
      ++at;
    }
    if (at >= text.size() || !is_digit(text[at])) return false;
    std::optional<int> value;
    while (at < text.size() && is_digit(text[at])) {
      if (value == 0) return false;  // no leading zeros
      value = value.value_or(0) * 10 + (text[at] - '0');
      if (*value > 255) return false;
      ++at;
    }
    address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *value);
    ++numbers_seen;
    if (numbers_seen == 2 || numbers_seen == 4) ++piece;
  }
  return numbers_seen == 4;
}

std::optional<Ipv6Address> parse_ipv6(std::string_view text) {
  Ipv6Address address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t at = 0;
  const auto at_char = [&](char c) { return at < text.size() && text[at] == c; };
  if (at_char(':')) {
    if (at + 1 >= text.size() || text[at + 1] != ':') return std::nullopt;
    at += 2;
    compress = ++piece;
  }
  while (at < text.size()) {
    if (piece == 8) return std::nullopt;
    if (at_char(':')) {
      if (compress) return std::nullopt;
      ++at;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && at < text.size() && hex_digit_value(text[at]) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_digit_value(text[at]));
      ++at;
      ++length;
    }
    if (at_char('.')) {
      if (length == 0) return std::nullopt;
      at -= length;
      if (!read_ipv4_tail(text, at, address, piece)) return std::nullopt;
      break;
    }
    if (at_char(':')) {
      ++at;
      if (at >= text.size()) return std::nullopt;
    } else if (at < text.size()) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // The pieces after "::" move to the end; zeros fill the gap.
    std::size_t swaps = piece - *compress;
    for (std::size_t last = 7; last != 0 && swaps > 0; --last, --swaps) std::swap(address[last], address[*compress + swaps - 1]);
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

// Lower-case hex pieces; the first longest run of two or more zero pieces becomes "::".
std::string serialise_ipv6(const Ipv6Address& address) {
  std::size_t best_start = 8, best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_length) best_start = i, best_length = j - i;
    i = j == i ? i + 1 : j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == best_start) {
      out += i == 0 ? "::" : ":";
      i += best_length - 1;
      continue;
    }
    std::string piece;
    for (unsigned v = address[i]; v != 0 || piece.empty(); v >>= 4) piece.insert(piece.begin(), kHex[v & 0xF]);
    out += piece;
    if (i < 7) out.push_back(':');
  }
  return out + "]";
}

Result<std::string> parse_bracketed_ipv6(std::string_view text) {
  if (!text.ends_with(']')) return invalid_host();
  const auto address = parse_ipv6(text.substr(1, text.size() - 2));
  if (!address) return invalid_host();
  return serialise_ipv6(*address);
}

// Characters no host may contain; "%" is allowed in opaque hosts only, where it escapes.
bool has_forbidden_host_byte(std::string_view host, bool allow_percent) {
  constexpr std::string_view kForbidden = " #/:<>?@[\\]^|";
  return std::ranges::any_of(host, [&](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F || kForbidden.find(c) != std::string_view::npos || (c == '%' && !allow_percent);
  });
}

}  // namespace

Result<std::string> parse_special_host(std::string_view text) {
  if (text.starts_with('[')) return parse_bracketed_ipv6(text);
  const std::string host = ascii_lower(percent_decode(text));
  if (has_forbidden_host_byte(host, false) || !utf8::is_well_formed(host)) return invalid_host();
  if (!host.empty() && ends_in_number(host)) return parse_ipv4(host);
  return host;
}

Result<std::string> parse_opaque_host(std::string_view text) {
  if (text.starts_with('[')) return parse_bracketed_ipv6(text);
  if (has_forbidden_host_byte(text, true)) return invalid_host();
  return percent_encode(text, "", /*escape_space=*/false);
}

}  // namespace moxlin::shell::core
