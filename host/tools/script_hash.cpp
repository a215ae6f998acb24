/*
 * Hashes a script's bytes with libsodium's SHA-256 and returns it as padded standard Base64
 * prefixed by "sha256-".
 */
#include "script_hash.hpp"

#include <sodium.h>

#include <array>

namespace moxlin::asset_gen {

std::string script_hash_source(std::string_view script) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(script.data()), script.size());

  constexpr int variant = sodium_base64_VARIANT_ORIGINAL;
  std::string base64(sodium_base64_ENCODED_LEN(digest.size(), variant), '\0');
  sodium_bin2base64(base64.data(), base64.size(), digest.data(), digest.size(), variant);
  // ENCODED_LEN counts the NUL too, so a 32-byte digest gets 45 chars and trimming leaves its 44
  // Base64 characters.
  base64.resize(base64.find('\0'));  // the encoder writes a terminating NUL
  return "sha256-" + base64;
}

}  // namespace moxlin::asset_gen
