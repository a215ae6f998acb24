#pragma once
// Detached Ed25519 signatures in the minisign format, as the update feed publishes them: the
// installer's bytes are trusted only when they verify against the public key built into the
// program.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "moxlin/shell/result.hpp"

namespace moxlin::shell::core {

inline constexpr std::string_view kSignatureMismatch = "The signature verification failed";

struct SigningKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> public_key{};
};

// `text` is the Base64 form of the two-line public key file: an untrusted comment, then the
// Base64 of "Ed", the 8-byte key id and the 32-byte Ed25519 public key.
Result<SigningKey> read_signing_key(std::string_view text);

// `signature` is the Base64 form of the signature file: an untrusted comment; the Base64 of the
// algorithm ("Ed": over the bytes; "ED": over their BLAKE2b-512 hash), the key id and the 64-byte
// signature; a trusted comment; the Base64 of the global signature over the signature and the
// trusted comment's text. Both signatures must verify and the key ids must match, otherwise the
// error is kSignatureMismatch; a signature that cannot be read at all has its own sentence. The
// value is the trusted comment's text: what the signer vouched for besides the bytes.
Result<std::string> verify_signature(std::span<const std::uint8_t> bytes, std::string_view signature,
                                     const SigningKey& key);

}  // namespace moxlin::shell::core
