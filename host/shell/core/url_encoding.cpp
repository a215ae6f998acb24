/*
 * Converts between bytes and percent-escaped text: percent_encode and form_encode write escapes
 * through append_escaped, percent_decode undoes both forms, and split_query cuts a query into
 * pieces and form-decodes each side.
 */
#include "core/url_encoding.hpp"

namespace moxlin::shell::core {
namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";

// High nibble then low, in upper case: byte 0xE9 becomes "%E9".
void append_escaped(std::string& out, unsigned char byte) {
  out.push_back('%');
  out.push_back(kUpperHex[byte >> 4]);
  out.push_back(kUpperHex[byte & 0x0F]);
}

// The only bytes form_encode writes unchanged.
bool kept_by_form_encoding(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
         c == '.' || c == '_';
}

}  // namespace

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (plus_is_space && text[i] == '+') {
      out.push_back(' ');
    } else if (const int high = i + 2 < text.size() ? hex_digit_value(text[i + 1]) : -1,
               low = i + 2 < text.size() ? hex_digit_value(text[i + 2]) : -1;
               text[i] == '%' && high >= 0 && low >= 0) {
      // Both hex digits lay inside the text; "%4" at the end or "%4G" falls to the copy below
      // instead. A decoded "%2B" stays "+", as each byte is decoded only once.
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string percent_encode(std::string_view text, std::string_view escapes, bool escape_space) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // b >= 0x7F covers DEL and every non-ASCII byte; an empty `escapes` adds nothing.
    const bool escape = b < 0x20 || b >= 0x7F || (b == ' ' && escape_space) || escapes.find(c) != std::string_view::npos;
    if (escape) {
      append_escaped(out, b);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string form_encode(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (unsigned char c : value) {
    if (kept_by_form_encoding(c)) {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      append_escaped(out, c);
    }
  }
  return out;
}

std::vector<std::string_view> query_pieces(std::string_view query) {
  std::vector<std::string_view> pieces;
  while (true) {
    const auto amp = query.find('&');
    const auto piece = query.substr(0, amp);
    // Empty pieces are skipped: "a=1&&b=2&" gives "a=1" and "b=2".
    if (!piece.empty()) pieces.push_back(piece);
    if (amp == std::string_view::npos) return pieces;
    query.remove_prefix(amp + 1);
  }
}

QueryPairs split_query(std::string_view query) {
  QueryPairs pairs;
  for (const auto piece : query_pieces(query)) {
    const auto equals = piece.find('=');
    // Splitting comes before decoding, so "%3D" or "%26" stays inside its value; "a=b=c" gives
    // name "a" and value "b=c".
    const auto value = equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1);
    pairs.emplace_back(form_decode(piece.substr(0, equals)), form_decode(value));
  }
  return pairs;
}

}  // namespace moxlin::shell::core
