/*
 * Checks the default frame rule against allowed and refused destinations.
 */
#include "core/frame_navigation.hpp"

#include <gtest/gtest.h>

namespace moxlin::shell::core {
namespace {

TEST(FrameNavigation, FollowsWebAndPageMadeDocumentsOnly) {
  for (const char* allowed : {"https://bank.example/3ds", "HTTP://example.com/", "blob:https://x.example/6b1c",
                              "data:text/html,hi", "about:blank", "about:srcdoc"}) {
    EXPECT_TRUE(default_frame_navigation_allowed(allowed)) << allowed;
  }
  // "httpx" fails the exact comparison, ":" has an empty scheme and "no scheme" has no colon;
  // "HTTP" above passes because the scheme is lowercased first.
  for (const char* refused : {"mailto:bank@example.com?attach=/etc/passwd", "mxtest://pay/4242", "file:///etc/passwd",
                              "javascript:alert(1)", "app://localhost/signin", "httpx://example.com/", "", ":",
                              "no scheme"}) {
    EXPECT_FALSE(default_frame_navigation_allowed(refused)) << refused;
  }
}

}  // namespace
}  // namespace moxlin::shell::core
