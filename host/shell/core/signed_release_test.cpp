/*
 * Tests check_signed_release first with matching comments in any field order and with either
 * separator. It then tests comments that must fail: a near-miss version or platform, a missing
 * field, an empty comment, a token without a colon, a duplicated name, and an empty name.
 */
#include "core/signed_release.hpp"

#include <gtest/gtest.h>

namespace moxlin::shell::core {
namespace {

TEST(SignedRelease, TheCommentMustNameExactlyTheOfferedVersionAndPlatform) {
  EXPECT_TRUE(check_signed_release("timestamp:1718000000\tfile:x.AppImage\tversion:1.0.36\tplatform:linux-x86_64",
                                   "1.0.36", "linux-x86_64"));
  EXPECT_TRUE(check_signed_release("platform:linux-x86_64 version:1.0.36", "1.0.36", "linux-x86_64"))
      << "order and spaces do not matter";
  for (const char* comment : {"version:1.0.360 platform:linux-x86_64", "version:1.0.36 platform:linux-x86_64-appimage",
                              "version:1.0.36", "", "timestamp:1718000000", "version:1.0.36 platform:linux-x86_64 broken",
                              "version:1.0.36 version:1.0.30 platform:linux-x86_64", ":1.0.36 platform:linux-x86_64"}) {
    const auto checked = check_signed_release(comment, "1.0.36", "linux-x86_64");
    ASSERT_FALSE(checked) << comment;
    // Both unreadable and mismatched comments pass through check_signed_release's
    // kSignatureMismatch + ": " prefix, so this requires kSignatureMismatch to read exactly "The
    // signature verification failed".
    EXPECT_TRUE(checked.error().starts_with("The signature verification failed: ")) << checked.error();
  }
}

}  // namespace
}  // namespace moxlin::shell::core
