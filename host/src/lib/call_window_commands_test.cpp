/*
 * Drives the call window commands through the host's command dispatcher against fake windows. The
 * tests check which destinations open a window, what a new full or compact window looks like, that
 * reopening an open call only shows and focuses it, and how compact switching orders, reports and
 * leaves its steps. Window labels are rebuilt here as "call-<account>-<meeting>" so each test can
 * look up the window it expects. Compact-switch tests are invoked from a call window's own label,
 * because the command acts on the window that calls it.
 */
#include "lib/call_window_commands.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/built_host_fixture.hpp"

namespace moxlin::host {
namespace {

using shell::Json;
using shell::Size;
using test_support::HostCommands;

constexpr const char* kMeeting = "5f0c8a52-3d1e-4b7a-9c2d-6e8f1a2b3c4d";
constexpr const char* kAccount = "0b9a6c1e-7d2f-4e3a-8b5c-9d0e1f2a3b4c";
// The account of every refused destination, so no window of an accepted one can stand in for it.
constexpr const char* kRefusedAccount = "9e8d7c6b-5a49-4382-a716-a5b4c3d2e1f0";

// The five required arguments of open_call_window; compact is left out so the full mode applies
// unless a test adds it.
Json call_args(std::string project, std::string meeting, std::string account) {
  return {{"project", std::move(project)}, {"meeting", std::move(meeting)}, {"account", std::move(account)},
          {"mic", true}, {"cam", false}};
}

// Mirrors the label a call window is expected to get; a lookup under any other text finds nothing,
// so a wrong label reads as "not opened".
std::string label_of(const std::string& account, const std::string& meeting) { return "call-" + account + "-" + meeting; }

struct DestinationCase {
  std::string project;
  std::string meeting;
  std::string account;
  bool valid;
};

// Each refused case uses kRefusedAccount, so a window left by an accepted case (all use kAccount)
// can never make opened true for it. Projects pass at 160 characters and fail at 161, empty, or
// with "/", a space, "." or non-ASCII bytes. Meetings pass hyphenated, bare, braced or with a
// urn:uuid: prefix, and fail one digit short or long, with moved hyphens, a non-hex digit, an
// unclosed brace, or a brace or prefix around the bare form.
TEST_F(HostCommands, CallDestinationsAreCheckedBeforeAnyWindowOpens) {
  // The meeting's 32 hex digits without hyphens; substr(1) and + "0" below make the 31- and
  // 33-digit refusals.
  const std::string hex32 = "5f0c8a523d1e4b7a9c2d6e8f1a2b3c4d";
  const DestinationCase cases[] = {
      {"team-1_A", kMeeting, kAccount, true},
      {std::string(160, 'p'), kMeeting, kAccount, true},
      {"p", hex32, kAccount, true},
      {"p", "{5F0C8A52-3D1E-4B7A-9C2D-6E8F1A2B3C4D}", kAccount, true},
      {"p", kMeeting, std::string("urn:uuid:") + kAccount, true},
      {std::string(161, 'p'), kMeeting, kRefusedAccount, false},
      {"", kMeeting, kRefusedAccount, false},
      {"team/1", kMeeting, kRefusedAccount, false},
      {"team 1", kMeeting, kRefusedAccount, false},
      {"team.1", kMeeting, kRefusedAccount, false},
      {"\xC3\xA9quipe", kMeeting, kRefusedAccount, false},
      {"p", "not-a-uuid", kRefusedAccount, false},
      {"p", hex32.substr(1), kRefusedAccount, false},
      {"p", hex32 + "0", kRefusedAccount, false},
      {"p", "5f0c8a52-3d1e-4b7a-9c2d6e8f-1a2b3c4d", kRefusedAccount, false},
      {"p", "5f0c8a52-3d1e-4b7a-9c2d-6e8f1a2b3c4g", kRefusedAccount, false},
      {"p", std::string("{") + kMeeting, kRefusedAccount, false},
      {"p", std::string("{") + hex32 + "}", kRefusedAccount, false},
      {"p", std::string("urn:uuid:") + hex32, kRefusedAccount, false},
      {"p", kMeeting, "", false},
      {"p", kMeeting, "../main", false},
  };
  for (const auto& c : cases) {
    auto reply = app->invoke("main", "open_call_window", call_args(c.project, c.meeting, c.account));
    // Checked for refused cases too: the error sentence alone would not show that no window was
    // created before validation.
    const bool opened = app->fake_window(label_of(c.account, c.meeting)) != nullptr;
    if (c.valid) {
      EXPECT_TRUE(reply.ok && reply.value.is_null()) << c.project << " " << c.meeting << ": " << reply.error;
      EXPECT_TRUE(opened) << c.project << " " << c.meeting;
    } else {
      EXPECT_EQ(reply.error, "Invalid call destination") << c.project << " " << c.meeting << " " << c.account;
      EXPECT_FALSE(opened) << c.project << " " << c.meeting;
    }
  }
}

TEST_F(HostCommands, CallWindowOpensFullByDefaultWithItsAddressAndPolicies) {
  auto reply = app->invoke("main", "open_call_window", call_args("team-1_A", kMeeting, kAccount));
  ASSERT_TRUE(reply.ok) << reply.error;
  auto* window = app->fake_window(label_of(kAccount, kMeeting));
  ASSERT_NE(window, nullptr);
  // The page address is relative: p/<project>/meetings/<meeting>, then join=1, the account and the
  // mic, cam and compact flags written as true or false.
  EXPECT_EQ(window->options.url, std::string("p/team-1_A/meetings/") + kMeeting + "?join=1&account=" + kAccount +
                                     "&mic=true&cam=false&compact=false");
  EXPECT_EQ(window->options.title, "Moxlin call");
  // Full mode is what a missing compact argument gives: 1040x700 with an 800x600 minimum, framed,
  // not on top, resizable.
  EXPECT_EQ(window->size, (Size{1040, 700}));
  EXPECT_EQ(window->min_size, (Size{800, 600}));
  EXPECT_TRUE(window->decorations);
  EXPECT_FALSE(window->always_on_top);
  EXPECT_TRUE(window->options.resizable);

  // The application's policies: own pages get the microphone, web links go to the browser.
  ASSERT_TRUE(window->options.permission_policy && window->options.navigation_policy);
  EXPECT_EQ(window->options.permission_policy("app://localhost", shell::PermissionKind::Microphone),
            shell::PermissionAnswer::Grant);
  EXPECT_FALSE(window->options.navigation_policy("https://example.com/elsewhere"));
  EXPECT_TRUE(window->options.navigation_policy("app://localhost/p/team-1_A/chat"));
  // The rejected web link is checked at the opener only after the host goes idle, so the test does
  // not rely on the hand-off happening inside the policy call.
  wait_until_idle();
  EXPECT_EQ(app->opener_fake.opened, std::vector<std::string>{"https://example.com/elsewhere"});
}

TEST_F(HostCommands, CompactCallWindowOpensFramelessOnTopAndSmall) {
  auto args = call_args("p", kMeeting, kAccount);
  args["compact"] = true;
  args["cam"] = true;
  ASSERT_TRUE(app->invoke("main", "open_call_window", args).ok);
  auto* window = app->fake_window(label_of(kAccount, kMeeting));
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->options.url.ends_with("&mic=true&cam=true&compact=true")) << window->options.url;
  // Compact mode: 340x260 with a 300x220 minimum, no frame, always on top.
  EXPECT_EQ(window->size, (Size{340, 260}));
  EXPECT_EQ(window->min_size, (Size{300, 220}));
  EXPECT_FALSE(window->decorations);
  EXPECT_TRUE(window->always_on_top);
}

TEST_F(HostCommands, OpeningAnOpenCallAgainShowsAndFocusesItUntouched) {
  ASSERT_TRUE(app->invoke("main", "open_call_window", call_args("p", kMeeting, kAccount)).ok);
  auto* window = app->fake_window(label_of(kAccount, kMeeting));
  ASSERT_NE(window, nullptr);
  // Hidden and minimized first, to show the command restores nothing itself: show is called but
  // never unminimize, so minimized stays true.
  window->visible = false;
  window->minimized = true;
  // Both operations failing changes nothing for the page: the window is there.
  window->fail_operation("show");
  window->fail_operation("set_focus");

  // Same account and meeting, so the same label: the different project, compact and cam are
  // ignored, and the window keeps its full size and its first address.
  auto again = call_args("other-project", kMeeting, kAccount);
  again["compact"] = true;
  again["cam"] = true;
  auto reply = app->invoke("main", "open_call_window", again);
  ASSERT_TRUE(reply.ok) << reply.error;
  // Both calls are recorded although both fail, and the reply is still ok.
  EXPECT_EQ(window->operations, (std::vector<std::string>{"show", "set_focus"}));
  EXPECT_TRUE(window->minimized);
  EXPECT_EQ(window->size, (Size{1040, 700}));
  EXPECT_TRUE(window->options.url.starts_with("p/p/meetings/")) << window->options.url;
}

TEST_F(HostCommands, CallWindowThatCannotBeCreatedGivesItsOwnSentence) {
  app->fail_create_window = true;
  auto reply = app->invoke("main", "open_call_window", call_args("p", kMeeting, kAccount));
  EXPECT_EQ(reply.error, "Could not open the call window");
}

// Opens the default full-mode call window before each test; an ASSERT failure in SetUp stops the
// test before window is used.
class CallCompact : public HostCommands {
 protected:
  void SetUp() override {
    HostCommands::SetUp();
    ASSERT_TRUE(app->invoke("main", "open_call_window", call_args("p", kMeeting, kAccount)).ok);
    window = app->fake_window(label);
    ASSERT_NE(window, nullptr);
  }
  const std::string label = label_of(kAccount, kMeeting);
  shell::testing::FakeWindow* window = nullptr;
};

TEST_F(CallCompact, SwitchesModesInTheFixedOrder) {
  auto reply = app->invoke(label, "set_call_compact", {{"compact", true}});
  ASSERT_TRUE(reply.ok && reply.value.is_null()) << reply.error;
  // Going compact and going back both run the same four steps in the same order, each with the
  // target mode's values.
  EXPECT_EQ(window->operations, (std::vector<std::string>{"set_decorations(false)", "set_min_inner_size(300x220)",
                                                          "set_always_on_top(true)", "set_inner_size(340x260)"}));

  window->operations.clear();
  ASSERT_TRUE(app->invoke(label, "set_call_compact", {{"compact", false}}).ok);
  EXPECT_EQ(window->operations, (std::vector<std::string>{"set_decorations(true)", "set_min_inner_size(800x600)",
                                                          "set_always_on_top(false)", "set_inner_size(1040x700)"}));
  EXPECT_EQ(window->size, (Size{1040, 700}));
  EXPECT_TRUE(window->decorations);
  EXPECT_FALSE(window->always_on_top);
}

TEST_F(HostCommands, CallCompactStopsAtTheFirstFailingStepAndRollsNothingBack) {
  const std::vector<std::string> steps = {"set_decorations(false)", "set_min_inner_size(300x220)",
                                          "set_always_on_top(true)", "set_inner_size(340x260)"};
  const std::pair<const char*, const char*> failures[] = {
      {"set_decorations", "Could not change call frame"},
      {"set_min_inner_size", "Could not change minimum call size"},
      {"set_always_on_top", "Could not change call window"},
      {"set_inner_size", "Could not resize call window"},
  };
  for (std::size_t failing = 0; failing < steps.size(); ++failing) {
    const auto [operation, error] = failures[failing];
    SCOPED_TRACE(operation);
    // A window of its own for each case: a told-to-fail operation keeps failing.
    const std::string meeting = std::string(kMeeting).substr(0, 35) + std::to_string(failing);
    ASSERT_TRUE(app->invoke("main", "open_call_window", call_args("p", meeting, kAccount)).ok);
    auto* window = app->fake_window(label_of(kAccount, meeting));
    ASSERT_NE(window, nullptr);
    window->fail_operation(operation);

    auto reply = app->invoke(window->label(), "set_call_compact", {{"compact", true}});
    EXPECT_EQ(reply.error, error);
    // The fake records the failing attempt too, so the list runs up to and including the failing
    // step; nothing after it is tried.
    EXPECT_EQ(window->operations, std::vector<std::string>(steps.begin(), steps.begin() + failing + 1));
    // Worked case failing = 2 (set_always_on_top): the frame is already gone, the minimum is
    // already 300x220, the window is still not on top, and the size stays 1040x700 because the
    // resize comes last and is never reached; no earlier step is undone.
    EXPECT_EQ(window->decorations, failing == 0);
    EXPECT_EQ(window->min_size, failing > 1 ? Size(300, 220) : Size(800, 600));
    EXPECT_EQ(window->always_on_top, failing > 2);
    EXPECT_EQ(window->size, (Size{1040, 700}));
  }
}

TEST_F(CallCompact, RefusesWindowsThatAreNotCallWindows) {
  // The bridge reaches only the main window and call windows, so the main window is the one other
  // caller there can be.
  auto* main = app->fake_window("main");
  ASSERT_NE(main, nullptr);
  // The label "main" lacks the call window prefix, so the command refuses before touching any
  // window, including the call window opened in SetUp.
  EXPECT_EQ(app->invoke("main", "set_call_compact", {{"compact", true}}).error, "Not a call window");
  EXPECT_TRUE(main->operations.empty());
  EXPECT_TRUE(window->operations.empty());
}

}  // namespace
}  // namespace moxlin::host
