#include "desktop_auth/state_token.hpp"

#include <sodium.h>

#include <array>

namespace moxlin::host::desktop_auth {
namespace {

void append_uuid_v4_hex(std::string& out) {
  std::array<unsigned char, 16> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  for (unsigned char b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0f]);
  }
}

}  // namespace

shell::Result<std::string> make_state_token() {
  // Safe to call from any thread and any number of times; it also picks the system's source.
  if (sodium_init() < 0) return shell::fail("The random source is not available.");
  std::string token;
  token.reserve(kStateTokenLength);
  append_uuid_v4_hex(token);
  append_uuid_v4_hex(token);
  return token;
}

}  // namespace moxlin::host::desktop_auth
