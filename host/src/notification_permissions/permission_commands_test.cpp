/*
 * Tests open_privacy_settings against the fake opener, which records each panel it is asked to
 * open. Also checks the fixed answers of the other permission commands and that the fake notifier
 * never sends anything.
 */
#include "notification_permissions/permission_commands.hpp"

#include <gtest/gtest.h>

#include "lib/built_host_fixture.hpp"

namespace moxlin::host::notification_permissions {
namespace {

using shell::Json;
using test_support::HostCommands;

TEST_F(HostCommands, PrivacySettingsOpenTheMatchingPanel) {
  // The fake opener records each panel with a "settings:" prefix, in the order of the calls.
  const std::pair<const char*, const char*> kinds[] = {
      {"screen", "settings:privacy"},
      {"camera", "settings:camera"},
      {"microphone", "settings:microphone"},
      {"notifications", "settings:notifications"},
  };
  std::vector<std::string> expected;
  for (auto [kind, opened] : kinds) {
    auto reply = app->invoke("main", "open_privacy_settings", {{"kind", kind}});
    ASSERT_TRUE(reply.ok) << kind << ": " << reply.error;
    EXPECT_TRUE(reply.value.is_null());
    expected.push_back(opened);
  }
  EXPECT_EQ(app->opener_fake.opened, expected);
}

TEST_F(HostCommands, PrivacySettingsRefuseUnknownKindsWithoutOpeningAnything) {
  // Case variants, an unlisted kind, the empty text and a trailing space are all unknown kinds.
  for (const char* kind : {"Camera", "MICROPHONE", "location", "", "screen "}) {
    auto reply = app->invoke("main", "open_privacy_settings", {{"kind", kind}});
    EXPECT_EQ(reply.error, "Unknown privacy setting") << '"' << kind << '"';
  }
  EXPECT_TRUE(app->opener_fake.opened.empty());
}

TEST_F(HostCommands, PrivacySettingsReportAPanelThatDidNotOpen) {
  // When the opener fails, the reply carries the fixed sentence rather than any reason from the
  // opener.
  app->opener_fake.fail = true;
  auto reply = app->invoke("main", "open_privacy_settings", {{"kind", "camera"}});
  EXPECT_EQ(reply.error, "Could not open Windows Settings");
}

TEST_F(HostCommands, FixedAnswersOfThisPlatform) {
  struct Case {
    const char* command;
    Json args;
    std::optional<Json> value;  // absent: the error below
    const char* error;
  };
  const char* const kStoreOnly = "Store notifications are available only in the Windows Store edition";
  const char* const kMacOnly = "This notification permission is available only on macOS";
  // store_notification is refused whether path is null, set or left out, and whatever sound is.
  const Case cases[] = {
      {"screen_permission_status", Json::object(), Json(true), ""},
      {"request_screen_permission", Json::object(), Json(true), ""},
      {"store_notification", {{"title", "Ana"}, {"body", "Hello"}, {"path", nullptr}, {"sound", false}}, {}, kStoreOnly},
      {"store_notification", {{"title", "Ana"}, {"body", "Hello"}, {"path", "/p/x/chat"}, {"sound", true}}, {}, kStoreOnly},
      {"store_notification", {{"title", "Ana"}, {"body", "Hello"}}, {}, kStoreOnly},
      {"mac_notification_permission", {{"request", true}}, {}, kMacOnly},
      {"mac_notification_permission", {{"request", false}}, {}, kMacOnly},
  };
  for (const auto& c : cases) {
    auto reply = app->invoke("main", c.command, c.args);
    // Every case must be answered, the refused ones included.
    ASSERT_TRUE(reply.answered) << c.command;
    if (c.value) {
      ASSERT_TRUE(reply.ok) << c.command << ": " << reply.error;
      EXPECT_EQ(reply.value, *c.value) << c.command;
    } else {
      EXPECT_EQ(reply.error, c.error) << c.command << " " << c.args;
    }
  }
  // None of the refused notifications reached the notifier.
  EXPECT_TRUE(app->notifier_fake.sent.empty());
}

}  // namespace
}  // namespace moxlin::host::notification_permissions
