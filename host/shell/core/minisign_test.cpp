/*
 * Checks minisign verification against fixed vectors: one key, one message signed under both
 * algorithms, and signatures that differ from a good one in a single named way. A local base64
 * helper builds key and signature files by hand, so each parse check in the reader can be reached
 * on its own. Failed verifications must return exactly kSignatureMismatch, while unparsable input
 * must return the reading errors, so callers can tell the two kinds of failure apart.
 */
#include "core/minisign.hpp"

#include <gtest/gtest.h>

#include <sodium.h>

#include <string>
#include <vector>

#include "core/signature_test_vectors.hpp"

namespace moxlin::shell::core {
namespace {

using namespace signature_vectors;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string base64(std::string_view text) {
  // ENCODED_LEN counts the terminating zero, which sodium_bin2base64 writes into the string.
  std::string out(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes_of(text).data(), text.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating zero
  return out;
}

// value() throws if the key vector cannot be read, which fails whichever test called it.
SigningKey key() { return read_signing_key(kKey).value(); }

TEST(MinisignTest, BothAlgorithmsVerifyWithTheRightKey) {
  // A Result converts to true only on success.
  EXPECT_TRUE(verify_signature(bytes_of(kMessage), kLegacySignature, key()));
  EXPECT_TRUE(verify_signature(bytes_of(kMessage), kPrehashedSignature, key()));
}

TEST(MinisignTest, AnythingButTheSignedBytesWithTheRightKeyIsAMismatch) {
  struct Case {
    const char* what;
    std::string_view message;
    std::string_view signature;
    std::string_view key;
  };
  // Each case changes exactly one thing from a passing combination, as its label says.
  const Case cases[] = {
      {"one byte changed", "the bytes of an installes\n", kPrehashedSignature, kKey},
      {"one byte changed, legacy", "the bytes of an installer\n\n", kLegacySignature, kKey},
      {"signed with another key", kMessage, kOtherKeySignature, kKey},
      {"another key claiming our key id", kMessage, kForgedKeyIdSignature, kKey},
      {"trusted comment edited after signing", kMessage, kTamperedCommentSignature, kKey},
      {"checked against another key", kMessage, kPrehashedSignature, kOtherKey},
  };
  for (const auto& c : cases) {
    const auto checked = verify_signature(bytes_of(c.message), c.signature, read_signing_key(c.key).value());
    // ASSERT stops the test before error() could be called on a successful result.
    ASSERT_FALSE(checked) << c.what;
    EXPECT_EQ(checked.error(), kSignatureMismatch) << c.what;
  }
}

TEST(MinisignTest, UnreadableSignaturesAreErrorsNotMismatches) {
  const std::string not_base64 = "This is not Base64!";
  // Three lines fail the exact four-line count.
  const std::string three_lines = base64("untrusted comment: x\nRUR9NCEDT0KxeA==\ntrusted comment: y\n");
  // The '*' stops the inner Base64 decode of the blob line.
  const std::string bad_blob = base64("untrusted comment: x\nnot*base64\ntrusted comment: y\nAAAA\n");
  struct Case {
    std::string signature;
    const char* error;
  };
  const Case cases[] = {
      {not_base64, "The update signature could not be read: it is not valid Base64."},
      {std::string(kPrehashedSignature.substr(1)), "The update signature could not be read: it is not valid Base64."},
      {"", "The update signature could not be read: it is not a signature file."},
      {three_lines, "The update signature could not be read: it is not a signature file."},
      {bad_blob, "The update signature could not be read: it is not a signature file."},
  };
  for (const auto& c : cases) {
    const auto checked = verify_signature(bytes_of(kMessage), c.signature, key());
    ASSERT_FALSE(checked) << c.signature;
    EXPECT_EQ(checked.error(), c.error) << c.signature;
  }
}

TEST(MinisignTest, OnlyATwoLineEd25519KeyFileIsAKey) {
  EXPECT_EQ(kKey.size(), 152u);
  // Each entry fails a different check in read_signing_key: no lines, bad Base64, one line,
  // missing prefix, wrong blob size, wrong tag.
  const std::vector<std::string> unusable = {
      "",
      "not base64 at all",
      base64("untrusted comment: one line only\n"),
      base64("no comment prefix\nRWR9NCEDT4KxeIJMhR6XtSVRCzKRoytDuYX6Dn/nBcaenRB5HOLTSIkU\n"),
      base64("untrusted comment: short key\nRWR9NCEDT0KxeA==\n"),
      // The same blob under another algorithm tag.
      base64("untrusted comment: x\nQUJ9NCEDT4KxeIJMhR6XtSVRCzKRoytDuYX6Dn/nBcaenRB5HOLTSIkU\n"),
  };
  for (const auto& text : unusable) {
    const auto read = read_signing_key(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error(), "The built-in update key is not a usable public key.");
  }
  // The same shape with a valid blob reads, so the rejections above come from the single change in
  // each.
  EXPECT_TRUE(read_signing_key(base64("untrusted comment: x\nRWR9NCEDT4KxeIJMhR6XtSVRCzKRoytDuYX6Dn/nBcaenRB5HOLTSIkU\n")));
}

}  // namespace
}  // namespace moxlin::shell::core
