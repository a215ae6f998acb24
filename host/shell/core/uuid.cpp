#include "core/uuid.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>

namespace moxlin::shell::core {
namespace {

constexpr std::string_view kUrnPrefix = "urn:uuid:";

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool is_simple_uuid(std::string_view text) { return text.size() == 32 && std::ranges::all_of(text, is_hex); }

bool is_hyphenated_uuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool hyphen_position = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_position ? text[i] != '-' : !is_hex(text[i])) return false;
  }
  return true;
}

}  // namespace

bool is_uuid(std::string_view text) {
  if (text.starts_with('{') && text.ends_with('}')) return is_hyphenated_uuid(text.substr(1, text.size() - 2));
  if (text.starts_with(kUrnPrefix)) return is_hyphenated_uuid(text.substr(kUrnPrefix.size()));
  return is_simple_uuid(text) || is_hyphenated_uuid(text);
}

std::string random_uuid(UuidForm form) {
  // Idempotent and thread-safe; libsodium aborts rather than hand out weak randomness.
  (void)sodium_init();
  std::array<unsigned char, 16> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (form == UuidForm::Hyphenated && (i == 4 || i == 6 || i == 8 || i == 10)) out.push_back('-');
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0x0F]);
  }
  return out;
}

}  // namespace moxlin::shell::core
