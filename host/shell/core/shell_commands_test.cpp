// The shell's own commands and plugins, driven through the fake as a page would drive them.
#include <gtest/gtest.h>

#include "core/builtin_commands.hpp"
#include "testing/fake_app.hpp"

namespace moxlin::shell {
namespace {

using testing::FakeApp;

// A plugin whose initialize always fails with a fixed sentence, used to show that build stops at
// it.
class FailingPlugin final : public Plugin {
 public:
  std::string name() const override { return "failing"; }
  Status initialize(AppHandle&) override { return fail("The failing plugin could not start."); }
};

// Registers five plugins in the order plugin_order is expected to report. When second_starts is
// given, each second start is recorded as its last argument (empty when there is none) together
// with its working directory. updater_plugin gets an empty configuration, which leaves it without
// an update address.
Builder standard_builder(std::vector<std::pair<std::string, std::string>>* second_starts = nullptr) {
  Builder builder;
  builder.plugin(single_instance_plugin([second_starts](AppHandle&, const auto& args, const std::string& cwd) {
    if (second_starts) second_starts->emplace_back(args.empty() ? "" : args.back(), cwd);
  }));
  builder.plugin(deep_link_plugin({"moxlin"}))
      .plugin(notification_plugin())
      .plugin(process_plugin())
      .plugin(updater_plugin({}));
  return builder;
}

TEST(AppBuildTest, InitializesPluginsInOrderThenStateMainWindowAndSetup) {
  FakeApp app;
  std::vector<std::string> seen;
  Builder builder = standard_builder();
  // The managed int is read back in setup through handle.state(), showing that state is in place
  // before setup runs.
  builder.manage(std::make_shared<int>(41));
  builder.setup([&](AppHandle& handle) -> Status {
    seen.push_back(handle.window("main") ? "main window" : "no window");
    seen.push_back(std::to_string(handle.state().get<int>()));
    return {};
  });
  ASSERT_TRUE(app.build(std::move(builder)));
  EXPECT_EQ(app.plugin_order, (std::vector<std::string>{"single-instance", "deep-link", "notification", "process", "updater"}));
  EXPECT_EQ(seen, (std::vector<std::string>{"main window", "41"}));
  ASSERT_NE(app.fake_window("main"), nullptr);
  // The main window exists by the time setup runs, and it is opened on /signin.
  EXPECT_EQ(app.fake_window("main")->current_url, "/signin");
}

TEST(AppBuildTest, StopsAtTheFirstFailure) {
  FakeApp app;
  bool setup_ran = false;
  Builder builder;
  builder.plugin(process_plugin()).plugin(std::make_unique<FailingPlugin>()).plugin(updater_plugin({}));
  // The comma expression sets the flag, then returns an empty, successful Status.
  builder.setup([&](AppHandle&) -> Status { return setup_ran = true, Status{}; });
  const auto built = app.build(std::move(builder));
  EXPECT_EQ(built.error(), "The failing plugin could not start.");
  // updater never appears, because plugins after the failing one are not initialized; setup does
  // not run either.
  EXPECT_EQ(app.plugin_order, (std::vector<std::string>{"process", "failing"}));
  EXPECT_FALSE(setup_ran);

  FakeApp no_windows;
  // When the window cannot be created, the build fails before setup runs.
  no_windows.fail_create_window = true;
  Builder plain;
  plain.setup([&](AppHandle&) -> Status { return setup_ran = true, Status{}; });
  EXPECT_FALSE(no_windows.build(std::move(plain)));
  EXPECT_FALSE(setup_ran);
}

class ShellCommandsTest : public ::testing::Test {
 protected:
  // Adds two windows beside main: one on a relative page address and one on an external address.
  // Tests use them to contrast windows the commands answer with windows they ignore.
  void SetUp() override {
    ASSERT_TRUE(app.build(standard_builder(&second_starts)));
    ASSERT_TRUE(app.create_window({.label = "call-a-m", .url = "/p/x/meetings/m"}));
    ASSERT_TRUE(app.create_window({.label = "checkout-1", .url = "https://pay.example"}));
  }

  FakeApp app{FakeApp::default_context(), {"moxlin-desktop", "--hidden", "moxlin://open/p/1a2b3c4d"}};
  std::vector<std::pair<std::string, std::string>> second_starts;
};

TEST_F(ShellCommandsTest, WindowCommandsActOnTheCallingWindow) {
  // Each command answers null and is recorded on the calling window only, in call order.
  for (const char* command : {"show", "unminimize", "set_focus", "close", "start_dragging"}) {
    const auto answer = app.invoke("call-a-m", std::string("plugin:window|") + command, {});
    EXPECT_TRUE(answer.ok) << command << ": " << answer.error;
    EXPECT_EQ(answer.value, nullptr);
  }
  EXPECT_EQ(app.fake_window("call-a-m")->operations,
            (std::vector<std::string>{"show", "unminimize", "set_focus", "close", "start_dragging"}));
  EXPECT_TRUE(app.fake_window("main")->operations.empty());
  EXPECT_EQ(app.invoke("call-a-m", "plugin:window|is_focused", {}).value, true);
  EXPECT_EQ(app.invoke("call-a-m", "plugin:window|label", {}).value, "call-a-m");
}

TEST_F(ShellCommandsTest, WindowFailureIsAPlainSentence) {
  // Failures are injected per operation, and the answers are fixed sentences for each command.
  app.fake_window("main")->fail_operation("show");
  app.fake_window("main")->fail_operation("is_focused");
  EXPECT_EQ(app.invoke("main", "plugin:window|show", {}).error, "Could not show the window.");
  EXPECT_EQ(app.invoke("main", "plugin:window|is_focused", {}).error, "Could not read whether the window has focus.");
}

TEST_F(ShellCommandsTest, BadgeCountTakesANumberOrNull) {
  EXPECT_TRUE(app.invoke("main", "plugin:window|set_badge_count", {{"count", 3}}).ok);
  EXPECT_EQ(app.fake_window("main")->badge, 3);
  EXPECT_TRUE(app.invoke("main", "plugin:window|set_badge_count", {{"count", nullptr}}).ok);
  EXPECT_EQ(app.fake_window("main")->badge, std::nullopt);
  // The string "3" is malformed even though it reads as a number.
  EXPECT_EQ(app.invoke("main", "plugin:window|set_badge_count", {{"count", "3"}}).error,
            "Command plugin:window|set_badge_count received a malformed argument count.");
}

TEST_F(ShellCommandsTest, ZoomTakesAPositiveNumber) {
  EXPECT_TRUE(app.invoke("main", "plugin:webview|set_webview_zoom", {{"value", 1.5}}).ok);
  EXPECT_EQ(app.fake_window("main")->zoom, 1.5);
  EXPECT_EQ(app.invoke("main", "plugin:webview|set_webview_zoom", {}).error,
            "Command plugin:webview|set_webview_zoom is missing the argument value.");
  // A numeric string, zero and a negative number are all refused, and the zoom stays at the last
  // accepted 1.5.
  for (const Json& bad : {Json("2"), Json(0), Json(-1)}) {
    EXPECT_EQ(app.invoke("main", "plugin:webview|set_webview_zoom", {{"value", bad}}).error,
              "Command plugin:webview|set_webview_zoom received a malformed argument value.");
  }
  EXPECT_EQ(app.fake_window("main")->zoom, 1.5);
}

TEST_F(ShellCommandsTest, AppInformation) {
  EXPECT_EQ(app.invoke("main", "plugin:app|version", {}).value, "1.0.35");
  EXPECT_EQ(app.invoke("main", "plugin:app|name", {}).value, "Moxlin");
}

TEST_F(ShellCommandsTest, WindowsOutsideTheBridgeGetNothing) {
  // answered is false, so the command gets no reply at all rather than an error, and the window
  // records no operation.
  const auto answer = app.invoke("checkout-1", "plugin:window|show", {});
  EXPECT_FALSE(answer.answered);
  EXPECT_TRUE(app.fake_window("checkout-1")->operations.empty());
  // The last argument gives the caller's origin. From main with an external origin, restart is
  // neither answered nor performed.
  EXPECT_FALSE(app.invoke("main", "plugin:process|restart", {}, "https://pay.example").answered);
  EXPECT_EQ(app.restarts, 0);
}

TEST_F(ShellCommandsTest, DeepLinksOfTheOwnCommandLineAreCurrent) {
  EXPECT_EQ(app.invoke("main", "plugin:deep-link|get_current", {}).value, Json::array({"moxlin://open/p/1a2b3c4d"}));
  // Reading the current link emits no event.
  EXPECT_TRUE(app.events.empty());
}

TEST_F(ShellCommandsTest, NoDeepLinkAtStartAnswersNull) {
  FakeApp plain;
  ASSERT_TRUE(plain.build(standard_builder()));
  // With a default FakeApp instead of the fixture's link-bearing arguments, get_current answers
  // null, not an empty list.
  const auto answer = plain.invoke("main", "plugin:deep-link|get_current", {});
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, nullptr);
}

TEST_F(ShellCommandsTest, SecondStartNotifiesLinksAndAlwaysReachesTheHandler) {
  app.simulate_second_instance({"moxlin-desktop", "/home/me/notes.txt"}, "/home/me");
  EXPECT_TRUE(app.events.empty());
  app.simulate_second_instance({"moxlin-desktop", "moxlin://open/files"}, "/tmp");
  ASSERT_EQ(app.events.size(), 1u);
  EXPECT_EQ(app.events[0].event, "deep-link://new-url");
  EXPECT_EQ(app.events[0].payload, Json::array({"moxlin://open/files"}));
  EXPECT_EQ(app.invoke("main", "plugin:deep-link|get_current", {}).value, Json::array({"moxlin://open/files"}));
  // Both second starts reach the handler, each as its last argument paired with its working
  // directory.
  EXPECT_EQ(second_starts, (std::vector<std::pair<std::string, std::string>>{{"/home/me/notes.txt", "/home/me"},
                                                                            {"moxlin://open/files", "/tmp"}}));
}

TEST_F(ShellCommandsTest, NotificationsAreSentAndClicksReachThePages) {
  EXPECT_EQ(app.invoke("main", "plugin:notification|is_permission_granted", {}).value, true);
  EXPECT_EQ(app.invoke("main", "plugin:notification|request_permission", {}).value, "granted");
  const Json extra{{"path", "/p/1a2b3c4d/chat"}};
  const auto sent = app.invoke("main", "plugin:notification|notify",
                               {{"title", "Ada"}, {"body", "Hello"}, {"id", 7}, {"extra", extra}});
  ASSERT_TRUE(sent.ok) << sent.error;
  ASSERT_EQ(app.notifier_fake.sent.size(), 1u);
  EXPECT_EQ(app.notifier_fake.sent[0].extra, extra);

  app.notifier_fake.click(app.notifier_fake.sent[0]);
  ASSERT_EQ(app.events.size(), 1u);
  EXPECT_EQ(app.events[0].event, "notification://action");
  EXPECT_EQ(app.events[0].payload, (Json{{"id", 7}, {"title", "Ada"}, {"body", "Hello"}, {"extra", extra}}));
}

TEST_F(ShellCommandsTest, NotificationArgumentsAreChecked) {
  EXPECT_EQ(app.invoke("main", "plugin:notification|notify", {{"body", "x"}}).error,
            "Command plugin:notification|notify is missing the argument title.");
  // An id given as a numeric string is malformed, and so is extra given as a number.
  EXPECT_EQ(app.invoke("main", "plugin:notification|notify", {{"title", "t"}, {"body", "b"}, {"id", "7"}}).error,
            "Command plugin:notification|notify received a malformed argument id.");
  EXPECT_EQ(app.invoke("main", "plugin:notification|notify", {{"title", "t"}, {"body", "b"}, {"extra", 1}}).error,
            "Command plugin:notification|notify received a malformed argument extra.");
  // With permission withheld, request_permission answers denied. Nothing was sent here, because
  // every notify call failed its argument checks.
  app.notifier_fake.granted = false;
  EXPECT_EQ(app.invoke("main", "plugin:notification|request_permission", {}).value, "denied");
  EXPECT_TRUE(app.notifier_fake.sent.empty());
}

TEST_F(ShellCommandsTest, RestartAndAnUpdaterWithoutAnAddress) {
  // Restart can be called from a window other than main, and the fake counts restarts instead of
  // ending the process.
  EXPECT_TRUE(app.invoke("call-a-m", "plugin:process|restart", {}).ok);
  EXPECT_EQ(app.restarts, 1);
  // The updater's own behaviour is in updater_plugin_test.cpp; unconfigured, it says why it cannot check.
  EXPECT_EQ(app.invoke("main", "plugin:updater|check", {}).error, "This build has no update address.");
}

}  // namespace
}  // namespace moxlin::shell
