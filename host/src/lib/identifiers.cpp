#include "lib/identifiers.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>

namespace moxlin::host {
namespace {

constexpr std::size_t kMaxProjectIdLength = 160;
constexpr std::string_view kUrnPrefix = "urn:uuid:";

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool is_project_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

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

bool is_project_id(std::string_view text) {
  return !text.empty() && text.size() <= kMaxProjectIdLength && std::ranges::all_of(text, is_project_char);
}

bool is_uuid(std::string_view text) {
  if (text.starts_with('{') && text.ends_with('}')) return is_hyphenated_uuid(text.substr(1, text.size() - 2));
  if (text.starts_with(kUrnPrefix)) return is_hyphenated_uuid(text.substr(kUrnPrefix.size()));
  return is_simple_uuid(text) || is_hyphenated_uuid(text);
}

std::string random_uuid() {
  // Labels need uniqueness, not secrecy; the system's random device gives both anyway.
  std::random_device device;
  std::array<std::uint8_t, 16> bytes{};
  for (auto& b : bytes) b = static_cast<std::uint8_t>(device());
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0x0F]);
  }
  return out;
}

}  // namespace moxlin::host
