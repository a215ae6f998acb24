/*
 * Checks that capture_feedback_screenshot fails with exactly "unsupported" and carries no bytes.
 */
#include "feedback_screenshot/feedback_screenshot.hpp"

#include <gtest/gtest.h>

#include "lib/built_host_fixture.hpp"

namespace moxlin::host::feedback_screenshot {
namespace {

using test_support::HostCommands;

TEST_F(HostCommands, FeedbackScreenshotIsUnsupportedFromEveryWindow) {
  // A call label is tried as well as main, so both kinds of bridge window get the same answer.
  for (const char* label : {"main", "call-a-b"}) {
    auto reply = app->invoke(label, "capture_feedback_screenshot", shell::Json::object());
    ASSERT_TRUE(reply.answered) << label;
    EXPECT_FALSE(reply.ok);
    EXPECT_FALSE(reply.bytes);
    EXPECT_EQ(reply.error, "unsupported") << label;
  }
}

}  // namespace
}  // namespace moxlin::host::feedback_screenshot
