/*
 * Exercises the assembled host on the in-process fake. HostCommands tests start already built, and
 * BuiltHost tests first change the fake and then call build themselves. Window behaviour is read
 * back from the fake's recorded operations and flags, and posted events from app->events.
 */
#include "lib/assembly.hpp"

#include <gtest/gtest.h>

#include "desktop_auth/pending.hpp"
#include "lib/built_host_fixture.hpp"
#include "lib/main_window.hpp"
#include "lib/tray.hpp"
#include "screen_capture/captures.hpp"

namespace moxlin::host {
namespace {

using shell::Json;
using shell::WindowEventKind;
using test_support::BuiltHost;
using test_support::HostCommands;

// The order in which showing the main window must touch it, compared with the fake's recorded
// operations.
const std::vector<std::string> kShowSteps = {"show", "unminimize", "set_focus"};

TEST_F(HostCommands, StartsPluginsInOrderWithSingleInstanceFirst) {
  EXPECT_EQ(app->plugin_order,
            (std::vector<std::string>{"single-instance", "deep-link", "notification", "process", "updater"}));
}

TEST_F(HostCommands, CreatesTheMainWindowWithItsPolicies) {
  auto* main = app->fake_window("main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->options.url, "/signin");
  EXPECT_EQ(main->options.title, "Moxlin");
  EXPECT_EQ(main->size, (shell::Size{1280, 840}));
  EXPECT_EQ(main->min_size, (shell::Size{800, 600}));
  ASSERT_TRUE(main->options.navigation_policy);
  ASSERT_TRUE(main->options.permission_policy);
  EXPECT_EQ(main->options.permission_policy("app://localhost", shell::PermissionKind::Microphone),
            shell::PermissionAnswer::Grant);

  // Addresses under the app's own asset origin may load in place, while another scheme and outside
  // web links are refused.
  EXPECT_TRUE(main->options.navigation_policy("app://localhost/p/x"));
  EXPECT_FALSE(main->options.navigation_policy("https://example.com/pricing"));
  EXPECT_FALSE(main->options.navigation_policy("otherapp://x"));
  // The refused web link is opened on the blocking pool, so the test waits for that work before
  // reading what was opened.
  wait_until_idle();
  // Only the web link goes to the browser, and only after the setup bound the opener.
  EXPECT_EQ(app->opener_fake.opened, std::vector<std::string>{"https://example.com/pricing"});
}

TEST_F(HostCommands, SetupRegistersTheSchemeBuildsTheTrayAndStartsLogging) {
  EXPECT_EQ(app->registered_schemes, std::vector<std::string>{"moxlin"});
  ASSERT_TRUE(app->tray);
  EXPECT_EQ(app->tray->tooltip, "Moxlin \u2014 running in the background");
  std::vector<std::pair<std::string, std::string>> items;
  for (const auto& item : app->tray->items) items.emplace_back(item.id, item.text);
  EXPECT_EQ(items, (std::vector<std::pair<std::string, std::string>>{
                       {"open", "Open Moxlin"}, {"quit", "Quit Moxlin"}, {"update", "Check for updates"}}));
  // Logging runs at warning level: warnings are enabled and informational lines are not.
  EXPECT_TRUE(shell::log::enabled(shell::log::Level::Warn));
  EXPECT_FALSE(shell::log::enabled(shell::log::Level::Info));
  EXPECT_TRUE(app->state().get<desktop_auth::Pending>().waiting() == false);
}

TEST_F(HostCommands, TrayItemsActOnTheMainWindowAndTheProcess) {
  auto* main = app->fake_window("main");
  // Hidden first, so the open item's effect shows in both visible and the operation list.
  ASSERT_TRUE(main->hide());
  main->operations.clear();

  app->tray->on_item("open");
  EXPECT_EQ(main->operations, kShowSteps);
  EXPECT_TRUE(main->visible);

  main->operations.clear();
  // The update item brings the window forward and posts desktop-check-update with no target window
  // and a null payload.
  app->tray->on_item("update");
  EXPECT_EQ(main->operations, kShowSteps);
  ASSERT_EQ(app->events.size(), 1u);
  EXPECT_EQ(app->events[0].event, "desktop-check-update");
  EXPECT_FALSE(app->events[0].target_label);
  EXPECT_TRUE(app->events[0].payload.is_null());

  main->operations.clear();
  // An unknown item id changes nothing: no window operation and no exit.
  app->tray->on_item("settings");
  EXPECT_TRUE(main->operations.empty());
  EXPECT_FALSE(app->exit_code);

  app->tray->on_item("quit");
  EXPECT_EQ(app->exit_code, 0);
}

TEST_F(HostCommands, ShowingTheMainWindowTriesEveryStepAndToleratesItsAbsence) {
  auto* main = app->fake_window("main");
  // The later steps still run when show and unminimize fail.
  main->fail_operation("show");
  main->fail_operation("unminimize");
  main->operations.clear();
  show_main_window(*app);
  EXPECT_EQ(main->operations, kShowSteps);

  // Once main is destroyed, both showing and the tray's open item return quietly without ending
  // the process.
  app->fire_window_event("main", WindowEventKind::Destroyed);
  show_main_window(*app);  // nothing to show: must simply return
  app->tray->on_item("open");
  EXPECT_FALSE(app->exit_code);
}

TEST_F(HostCommands, SecondStartBringsTheMainWindowForwardAndPassesDeepLinks) {
  auto* main = app->fake_window("main");
  ASSERT_TRUE(main->hide());
  main->operations.clear();
  // A second start with only a file path brings the window forward and posts nothing.
  app->simulate_second_instance({"moxlin-desktop", "/home/user/notes.txt"}, "/home/user");
  EXPECT_EQ(main->operations, kShowSteps);
  EXPECT_TRUE(app->events.empty()) << "a plain file argument is no deep link";

  main->operations.clear();
  // A moxlin address among the arguments is posted again as a one-element array on the deep-link
  // event.
  app->simulate_second_instance({"moxlin-desktop", "moxlin://open/p/1a2b3c4d"}, "/home/user");
  EXPECT_EQ(main->operations, kShowSteps);
  ASSERT_EQ(app->events.size(), 1u);
  EXPECT_EQ(app->events[0].event, "deep-link://new-url");
  EXPECT_EQ(app->events[0].payload, Json::array({"moxlin://open/p/1a2b3c4d"}));
}

TEST_F(HostCommands, ClosingTheMainWindowHidesItAndOtherWindowsClose) {
  // Closing main is prevented and turned into a hide, while a call window closes with no host
  // operation.
  auto event = app->fire_window_event("main", WindowEventKind::CloseRequested);
  EXPECT_TRUE(event.prevent_close);
  auto* main = app->fake_window("main");
  ASSERT_NE(main, nullptr);
  EXPECT_FALSE(main->visible);
  EXPECT_EQ(main->operations, std::vector<std::string>{"hide"});

  ASSERT_TRUE(app->create_window({.label = "call-a-b", .url = "p/x/meetings/b"}));
  EXPECT_FALSE(app->fire_window_event("call-a-b", WindowEventKind::CloseRequested).prevent_close);
  EXPECT_TRUE(app->fake_window("call-a-b")->operations.empty());
}

TEST_F(HostCommands, DestroyingAWindowStopsTheCapturesItStartedOnly) {
  auto& captures = app->state().get<screen_capture::Captures>();
  auto session = [&](const std::string& id, const std::string& label) {
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    EXPECT_TRUE(captures.insert(id, {label, stopped}));
    return stopped;
  };
  auto call_first = session("c1", "call-a-b");
  auto call_second = session("c2", "call-a-b");
  auto other_call = session("c3", "call-c-d");
  auto main_capture = session("c4", "main");
  ASSERT_TRUE(app->create_window({.label = "call-a-b", .url = "p/x/meetings/b"}));

  // Hiding main is not destruction, so its capture keeps running.
  app->fire_window_event("main", WindowEventKind::CloseRequested);  // hidden, not destroyed
  EXPECT_FALSE(main_capture->load());

  // Only captures recorded under call-a-b (c1 and c2) stop, not c3 under another call or main's
  // c4.
  app->fire_window_event("call-a-b", WindowEventKind::Destroyed);
  EXPECT_TRUE(call_first->load());
  EXPECT_TRUE(call_second->load());
  EXPECT_FALSE(other_call->load());
  EXPECT_FALSE(main_capture->load());

  app->fire_window_event("main", WindowEventKind::Destroyed);
  EXPECT_TRUE(main_capture->load());
}

TEST_F(HostCommands, OnlyMainAndCallWindowsReachTheHostsCommands) {
  // A label must be exactly "main" or begin with "call-", even with nothing after it, and matching
  // is case-sensitive.
  for (const char* label : {"main", "call-a-b", "call-"}) EXPECT_TRUE(may_use_bridge(label)) << label;
  for (const char* label : {"checkout-1", "mainx", "Main", "call", "popup"}) EXPECT_FALSE(may_use_bridge(label)) << label;

  ASSERT_TRUE(app->create_window({.label = "checkout-1", .url = "https://pay.example.com/"}));
  // A window without bridge access gets no answer at all, not even a failure.
  EXPECT_FALSE(app->invoke("checkout-1", "store_managed_updates", Json::object()).answered);
  EXPECT_TRUE(app->invoke("main", "store_managed_updates", Json::object()).answered);
  // The same command from main is also left unanswered when the fourth argument gives an outside
  // address.
  EXPECT_FALSE(app->invoke("main", "store_managed_updates", Json::object(), "https://example.com").answered);
}

// A failed scheme registration ends the build before any tray is made.
TEST_F(BuiltHost, SchemeRegistrationFailureFailsTheBuildBeforeTheTray) {
  app->fail_register_scheme = true;
  EXPECT_FALSE(build());
  EXPECT_FALSE(app->tray);
}

// A tray failure ends the build before logging starts, so not even errors are enabled.
TEST_F(BuiltHost, TrayFailureFailsTheBuildBeforeLogging) {
  app->fail_tray = true;
  EXPECT_FALSE(build());
  EXPECT_FALSE(shell::log::enabled(shell::log::Level::Error));
}

// A mention of an icon, whether written in lower case or capitalised, becomes kMissingIconError,
// and other messages pass through unchanged.
TEST(TrayFailure, AMissingIconIsReportedOnItsOwn) {
  EXPECT_EQ(tray_failure("The application icon is missing."), kMissingIconError);
  EXPECT_EQ(tray_failure("No Icon could be loaded"), kMissingIconError);
  EXPECT_EQ(tray_failure("No system tray is available."), "No system tray is available.");
}

}  // namespace
}  // namespace moxlin::host
