#include "core/utf8.hpp"

#include <cstdint>

namespace moxlin::shell::core::utf8 {
namespace {

struct SequenceShape {
  int continuation_bytes;
  char32_t initial_bits;
  char32_t smallest;  // below this the sequence is an overlong form
};

// The shape announced by a lead byte; continuation_bytes -1 for bytes that cannot lead.
SequenceShape shape_of(std::uint8_t lead) {
  if (lead < 0x80) return {0, lead, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return {1, char32_t(lead & 0x1F), 0x80};
  if (lead >= 0xE0 && lead <= 0xEF) return {2, char32_t(lead & 0x0F), 0x800};
  if (lead >= 0xF0 && lead <= 0xF4) return {3, char32_t(lead & 0x07), 0x10000};
  return {-1, 0, 0};
}

bool is_continuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

// Decodes the sequence at `at`; returns the code point and its length, or length 0 when malformed.
std::pair<char32_t, std::size_t> decode_one(std::string_view text, std::size_t at) {
  auto shape = shape_of(static_cast<std::uint8_t>(text[at]));
  if (shape.continuation_bytes < 0) return {0, 0};
  if (at + shape.continuation_bytes >= text.size()) return {0, 0};  // truncated at the end
  char32_t cp = shape.initial_bits;
  for (int i = 1; i <= shape.continuation_bytes; ++i) {
    auto b = static_cast<std::uint8_t>(text[at + i]);
    if (!is_continuation(b)) return {0, 0};
    cp = (cp << 6) | (b & 0x3F);
  }
  bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
  if (cp < shape.smallest || surrogate || cp > 0x10FFFF) return {0, 0};
  return {cp, std::size_t(shape.continuation_bytes) + 1};
}

}  // namespace

std::u32string decode_lossy(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    auto [cp, length] = decode_one(text, at);
    if (length == 0) {
      out.push_back(kReplacement);
      ++at;  // resynchronise on the very next byte so no valid character after it is lost
    } else {
      out.push_back(cp);
      at += length;
    }
  }
  return out;
}

std::string encode(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (char32_t cp : code_points) {
    if (cp < 0x80) {
      out.push_back(char(cp));
    } else if (cp < 0x800) {
      out.push_back(char(0xC0 | (cp >> 6)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(char(0xE0 | (cp >> 12)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (cp >> 18)));
      out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// Well-formed UTF-8 survives a lossy decode and re-encode unchanged; anything else does not.
bool is_well_formed(std::string_view text) { return encode(decode_lossy(text)) == text; }

}  // namespace moxlin::shell::core::utf8
