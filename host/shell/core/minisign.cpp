/*
 * Verifies minisign-format detached signatures with libsodium. The key and the signature each
 * arrive as Base64 of a small text file; it is decoded, split into lines and checked for the
 * expected line count and prefixes, then the Base64 blobs on its lines are decoded into fixed-size
 * fields. read_signing_key yields a key id and public key, and verify_signature parses the
 * signature file, requires the same key id, checks the Ed25519 signature over the bytes or their
 * BLAKE2b hash, and then checks the global signature over the signature plus the trusted comment.
 * Input that cannot be parsed gets its own message; input that parses but does not verify always
 * yields kSignatureMismatch.
 */
#include "core/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace moxlin::shell::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// A 2-byte algorithm tag, the 8-byte key id, then the 32-byte public key: 42 bytes.
constexpr std::size_t kKeyBlobSize = 2 + 8 + crypto_sign_PUBLICKEYBYTES;
// The same tag and key id followed by the 64-byte signature: 74 bytes.
constexpr std::size_t kSignatureBlobSize = 2 + 8 + crypto_sign_BYTES;

std::optional<Bytes> base64_decode(std::string_view text) {
  if (sodium_init() < 0) return std::nullopt;
  // Every 4 Base64 characters give at most 3 bytes; the 3 extra bytes are slack. For 8 characters
  // the buffer holds 9 bytes and is cut to the decoded length, at most 6.
  Bytes out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Decoding stops at the first character outside the alphabet, so `end` must reach the end of the
  // text; "not*base64" stops at '*' and is rejected. Empty text decodes to zero bytes.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// The file's lines without their ends; a final line break does not start another line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    // A '\r' before the '\n' is dropped as well, so files with CRLF line ends parse the same way;
    // "a\n\nb" gives "a", "", "b".
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

// The view borrows the vector's bytes, so the vector must outlive the view and every line cut from
// it.
std::string_view as_text(const Bytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

struct SignatureFile {
  // True for the "ED" tag, where the signature covers the BLAKE2b hash rather than the bytes
  // themselves.
  bool prehashed = false;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, crypto_sign_BYTES> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, crypto_sign_BYTES> global_signature{};
};

Result<SignatureFile> read_signature_file(std::string_view signature) {
  const auto file = base64_decode(signature);
  if (!file) return fail("The update signature could not be read: it is not valid Base64.");
  const auto unreadable = fail("The update signature could not be read: it is not a signature file.");
  const auto lines = lines_of(as_text(*file));
  // Exactly four lines: an extra blank line inside the file makes it unreadable rather than a
  // mismatch.
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix)) return unreadable;
  const auto blob = base64_decode(lines[1]);
  const auto global = base64_decode(lines[3]);
  // Fixing both sizes here is what makes the fixed-length copies below stay within bounds.
  if (!blob || blob->size() != kSignatureBlobSize || !global || global->size() != crypto_sign_BYTES) return unreadable;

  SignatureFile parsed;
  const std::string_view algorithm = as_text(*blob).substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED") {
    return fail("The update signature uses an algorithm this program does not know.");
  }
  parsed.prehashed = algorithm == "ED";
  std::copy_n(blob->begin() + 2, 8, parsed.key_id.begin());
  std::copy_n(blob->begin() + 10, crypto_sign_BYTES, parsed.signature.begin());
  // The text after the prefix, with its line end already removed by lines_of; this is what the
  // global signature covers.
  parsed.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  std::ranges::copy(*global, parsed.global_signature.begin());
  return parsed;
}

bool verifies(std::span<const std::uint8_t> signature, std::span<const std::uint8_t> message, const SigningKey& key) {
  // libsodium returns 0 only for a valid signature of exactly these bytes under this key.
  return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), key.public_key.data()) == 0;
}

}  // namespace

Result<SigningKey> read_signing_key(std::string_view text) {
  // Every way the key can fail shares one message.
  const auto unusable = fail("The built-in update key is not a usable public key.");
  const auto file = base64_decode(text);
  if (!file) return unusable;
  const auto lines = lines_of(as_text(*file));
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) return unusable;
  const auto blob = base64_decode(lines[1]);
  // Only the "Ed" tag is accepted for keys; the "ED" prehash choice belongs to the signature
  // alone.
  if (!blob || blob->size() != kKeyBlobSize || as_text(*blob).substr(0, 2) != "Ed") return unusable;
  SigningKey key;
  std::copy_n(blob->begin() + 2, 8, key.key_id.begin());
  std::copy_n(blob->begin() + 10, crypto_sign_PUBLICKEYBYTES, key.public_key.begin());
  return key;
}

Result<std::string> verify_signature(std::span<const std::uint8_t> bytes, std::string_view signature,
                                     const SigningKey& key) {
  auto file = read_signature_file(signature);
  if (!file) return std::unexpected(file.error());
  const auto mismatch = fail(std::string(kSignatureMismatch));
  // A different key id is reported as a mismatch, before any signature is checked.
  if (file->key_id != key.key_id) return mismatch;

  // 64 bytes, the largest output of crypto_generichash; `message` points at it only in the
  // prehashed case.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  std::span<const std::uint8_t> message = bytes;
  if (file->prehashed) {
    crypto_generichash(digest.data(), digest.size(), bytes.data(), bytes.size(), nullptr, 0);
    message = digest;
  }
  if (!verifies(file->signature, message, key)) return mismatch;

  // The trusted comment is bound to the signature by the global signature; one edited after
  // signing must not pass.
  Bytes signed_comment(file->signature.begin(), file->signature.end());
  // The signed text is the 64 signature bytes followed directly by the comment text, with nothing
  // between them.
  signed_comment.insert(signed_comment.end(), file->trusted_comment.begin(), file->trusted_comment.end());
  if (!verifies(file->global_signature, signed_comment, key)) return mismatch;
  // The comment is returned only after both signatures have verified.
  return std::move(file->trusted_comment);
}

}  // namespace moxlin::shell::core
