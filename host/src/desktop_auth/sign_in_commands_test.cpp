// browser_sign_in and cancel_browser_sign_in driven through the fake shell as the sign-in page
// calls them. The listener is real; the browser is the fake opener plus an HTTP client.
#include "desktop_auth/sign_in_commands.hpp"

#include <gtest/gtest.h>

#include "desktop_auth/sign_in_fixture.hpp"
#include "lib/built_host_fixture.hpp"

namespace moxlin::host::desktop_auth {
namespace {

using shell::Json;
using test_support::BrowserSignIn;
using test_support::kGoodLink;
using test_support::SignInAddress;
using HostCommandsWithSignIn = host::test_support::HostCommands;


// A refused provider or origin ends the command before any token, listener, Pending record, event
// or browser is involved, which the checks at the end confirm.
TEST_F(BrowserSignIn, RefusedArgumentsAndSettingsEndTheCommandBeforeAnythingStarts) {
  for (const char* provider : {"Google", "GITHUB", "facebook", ""}) {
    auto reply = app.invoke("main", "browser_sign_in", {{"provider", provider}});
    EXPECT_EQ(reply.error, "Invalid sign-in provider") << provider;
  }

  // A second app is built because the fixture's settings pass; this one names an origin off the
  // web host and shares the fixture's timer.
  shell::Builder builder;
  builder.manage(std::make_shared<Pending>());
  builder.commands({browser_sign_in_command({.web_app_origin = "https://evil.test", .web_host = "app.moxlin.test"}, timer)});
  shell::testing::FakeApp other;
  ASSERT_TRUE(other.build(std::move(builder)));
  auto reply = other.invoke("main", "browser_sign_in", Json::object());
  EXPECT_EQ(reply.error, "Desktop sign-in must use app.moxlin.test or a local debug server");

  // Neither app emitted or opened anything, and Pending stayed Idle.
  EXPECT_TRUE(app.events.empty());
  EXPECT_TRUE(other.events.empty());
  EXPECT_TRUE(app.opener_fake.opened.empty());
  EXPECT_EQ(pending->state(), Pending::State::Idle);
}

TEST_F(BrowserSignIn, SendsTheAddressToMainAndTheBrowserThenResolvesWithTheAcceptedForm) {
  // Starting minimised shows that success restores the window rather than only focusing it.
  app.fake_window("main")->minimized = true;
  SignInAddress address;
  const auto id = start({{"provider", "google"}}, address);
  EXPECT_EQ(pending->state(), Pending::State::Waiting);
  // The fake timer records each limit it is asked to wait, here kSignInWaitLimit once.
  EXPECT_EQ(timer->limits(), std::vector<std::chrono::seconds>{std::chrono::seconds(300)});
  EXPECT_TRUE(address.url.starts_with("https://app.moxlin.test/signin/desktop?callback=")) << address.url;
  EXPECT_TRUE(address.url.ends_with("&provider=google")) << address.url;
  // Privately: the address carries the state, which no other user may read.
  EXPECT_EQ(app.opener_fake.opened, std::vector<std::string>{"privately:" + address.url});
  EXPECT_EQ(app.opener_fake.private_hand_offs_held(), 1) << "kept while the sign-in waits";

  EXPECT_EQ(status_of(post_good_form(address)), 200);
  auto reply = app.wait_reply(id);
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.value, (Json{{"uid", "uid-1"}, {"email", "ada@example.com"}, {"link", kGoodLink}}));
  EXPECT_EQ(pending->state(), Pending::State::Idle);
  // The hand-off is released when browser_sign_in returns, so the fake counts none after the
  // reply.
  EXPECT_EQ(app.opener_fake.private_hand_offs_held(), 0) << "dropped once the sign-in ended";

  // Only the main window hears about the sign-in, once; no browser error when the browser opened.
  ASSERT_EQ(app.events.size(), 1u);
  EXPECT_EQ(app.events[0].target_label, "main");
  EXPECT_EQ(app.events[0].event, "desktop-sign-in-url");
  // On success the main window comes forward, un-minimised.
  const auto* main = app.fake_window("main");
  // show_main_window's steps, in this order, bring a minimised window forward.
  EXPECT_EQ(main->operations, (std::vector<std::string>{"show", "unminimize", "set_focus"}));
  EXPECT_FALSE(main->minimized);
}

// The Auth emulator of the local dev stack writes its sign-in links as plain http on loopback.
constexpr const char* kEmulatorLink = "http://127.0.0.1:9099/emulator/action?mode=signIn&oobCode=abc123&apiKey=k";

// The commands as the dev preset builds them: the web app on the local debug server, loopback
// http accepted.
class DevStackBrowserSignIn : public BrowserSignIn {
 protected:
  // The dev preset: a plain-http loopback web origin, the debug server allowed, and the emulator's
  // host:port among the link hosts; the allowance also becomes accept_loopback_http_link in the
  // listener's expectation.
  SignInSettings sign_in_settings() const override {
    return {.web_app_origin = "http://127.0.0.1:5180",
            .web_host = "127.0.0.1",
            .accept_local_debug_server = true,
            .link_hosts = {"auth.moxlin.test", "127.0.0.1:9099"}};
  }
};

TEST_F(BrowserSignIn, WithoutTheLoopbackSettingAnHttpLinkIsRefusedAndTheSignInGoesOnWaiting) {
  SignInAddress address;
  const auto id = start(Json::object(), address);
  // Without accept_local_debug_server the listener refuses an http link even on loopback, and the
  // wait goes on.
  EXPECT_EQ(status_of(post(address, test_support::form_body("uid-1", address.state, "ada@example.com", kEmulatorLink))), 403);
  EXPECT_EQ(pending->state(), Pending::State::Waiting);
  EXPECT_EQ(status_of(post_good_form(address)), 200);
  EXPECT_TRUE(app.wait_reply(id).ok);
}

TEST_F(DevStackBrowserSignIn, TheEmulatorsLoopbackLinkIsAcceptedButHttpElsewhereIsNot) {
  SignInAddress address;
  const auto id = start(Json::object(), address);
  EXPECT_TRUE(address.url.starts_with("http://127.0.0.1:5180/signin/desktop?callback=")) << address.url;
  // The listener expects the dev origin here, so each post sends it explicitly.
  const httplib::Headers from_web_app{{"Origin", "http://127.0.0.1:5180"}};
  const auto form_with = [&](const char* link) { return test_support::form_body("uid-1", address.state, "ada@example.com", link); };
  // The host is a link host, but over plain http away from loopback the link is still refused.
  EXPECT_EQ(status_of(post(address, form_with("http://auth.moxlin.test/action?mode=signIn&oobCode=abc"), from_web_app)), 403);
  EXPECT_EQ(pending->state(), Pending::State::Waiting);

  // The emulator link passes and comes back unchanged in the reply.
  EXPECT_EQ(status_of(post(address, form_with(kEmulatorLink), from_web_app)), 200);
  auto reply = app.wait_reply(id);
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.value, (Json{{"uid", "uid-1"}, {"email", "ada@example.com"}, {"link", kEmulatorLink}}));
}

TEST_F(BrowserSignIn, ALinkThatLeadsAnywhereButTheIdentityProviderIsRefusedAndTheSignInGoesOnWaiting) {
  SignInAddress address;
  const auto id = start(Json::object(), address);
  const auto form_with = [&](const char* link) { return test_support::form_body("uid-1", address.state, "ada@example.com", link); };
  // Each link differs from a good one in one way: another host, the link host as the start of a
  // longer host, a non-default port, or credentials.
  for (const char* link : {"https://evil.test/__/auth/action?mode=signIn&oobCode=abc123",
                           "https://auth.moxlin.test.evil.test/__/auth/action?mode=signIn&oobCode=abc123",
                           "https://auth.moxlin.test:8443/__/auth/action?mode=signIn&oobCode=abc123",
                           "https://user@auth.moxlin.test/__/auth/action?mode=signIn&oobCode=abc123"}) {
    EXPECT_EQ(status_of(post(address, form_with(link))), 403) << link;
  }
  EXPECT_EQ(pending->state(), Pending::State::Waiting);
  EXPECT_EQ(status_of(post_good_form(address)), 200);
  EXPECT_TRUE(app.wait_reply(id).ok);
}

TEST_F(BrowserSignIn, ABrowserThatDoesNotOpenIsReportedToMainAndTheSignInGoesOnWaiting) {
  // With the opener failing, hand_to_browser emits the browser-error event and keeps no hand-off.
  app.opener_fake.fail = true;
  SignInAddress address;
  const auto id = start(Json::object(), address);
  // No provider argument was given, so the address has no provider field.
  EXPECT_EQ(address.url.find("provider="), std::string::npos) << address.url;
  ASSERT_EQ(app.events.size(), 2u);
  EXPECT_EQ(app.events[0].event, "desktop-sign-in-url");
  // The error follows the address event, and both go only to main.
  EXPECT_EQ(app.events[1].event, "desktop-sign-in-browser-error");
  EXPECT_TRUE(app.events[1].payload.is_null());
  for (const auto& e : app.events) EXPECT_EQ(e.target_label, "main") << e.event;

  // The user pasted the address into a browser by hand.
  EXPECT_EQ(status_of(post_good_form(address)), 200);
  EXPECT_TRUE(app.wait_reply(id).ok);
}

TEST_F(BrowserSignIn, ASecondSignInWhileOneWaitsIsRefusedAndLeavesTheFirstAlone) {
  SignInAddress first;
  const auto id = start(Json::object(), first);
  // Pending refuses to begin while the first token waits, so this call fails before any listener
  // or browser; the first sign-in is untouched.
  auto second = app.invoke("main", "browser_sign_in", {{"provider", "apple"}});
  EXPECT_EQ(second.error, "A sign-in is already waiting in your browser");
  EXPECT_EQ(app.opener_fake.opened.size(), 1u);
  EXPECT_EQ(pending->state(), Pending::State::Waiting);

  EXPECT_EQ(status_of(post_good_form(first)), 200);
  EXPECT_TRUE(app.wait_reply(id).ok);
}

TEST_F(BrowserSignIn, CancelEndsTheWaitOnceAndLeavesTheWindowAlone) {
  // Nothing waits: cancel answers null and changes nothing.
  auto idle_cancel = app.invoke("main", "cancel_browser_sign_in", Json::object());
  ASSERT_TRUE(idle_cancel.ok);
  EXPECT_TRUE(idle_cancel.value.is_null());

  SignInAddress address;
  const auto id = start(Json::object(), address);
  EXPECT_TRUE(app.invoke("main", "cancel_browser_sign_in", Json::object()).ok);
  // A repeated cancel still answers ok and leaves the first outcome in place.
  EXPECT_TRUE(app.invoke("main", "cancel_browser_sign_in", Json::object()).ok);
  auto reply = app.wait_reply(id);
  EXPECT_EQ(reply.error, "Sign-in cancelled");
  EXPECT_EQ(pending->state(), Pending::State::Idle);
  // Only an accepted form brings the main window forward, so a cancelled sign-in leaves it alone.
  EXPECT_TRUE(app.fake_window("main")->operations.empty());

  // The return address is gone with the sign-in, and a new sign-in can start.
  EXPECT_EQ(status_of(post_good_form(address)), -1);
  SignInAddress next;
  const auto next_id = start(Json::object(), next);
  EXPECT_NE(next.state, address.state);
  // Each listener checks only its own token, so the old sign-in's state gets 403 here.
  EXPECT_EQ(status_of(post(next, test_support::form_body("u", address.state, "a@b", kGoodLink))), 403)
      << "the old sign-in's state token was accepted";
  EXPECT_EQ(status_of(post_good_form(next)), 200);
  EXPECT_TRUE(app.wait_reply(next_id).ok);
}

TEST_F(BrowserSignIn, NoReturnWithinTheLimitTimesOutAndClosesThePort) {
  SignInAddress address;
  const auto id = start(Json::object(), address);
  // A refused callback does not end the wait.
  EXPECT_EQ(status_of(post(address, test_support::form_body("u", address.state, "a@b", kGoodLink), {})), 403);
  EXPECT_EQ(pending->state(), Pending::State::Waiting);

  // Expiring the fake timer lets its wait end as TimedOut, as the real limit would.
  timer->expire();
  auto reply = app.wait_reply(id);
  EXPECT_EQ(reply.error, "Sign-in timed out. Try again.");
  EXPECT_EQ(pending->state(), Pending::State::Idle);
  EXPECT_TRUE(app.fake_window("main")->operations.empty());
  // The failure comes back as an httplib error rather than a status, since the connection itself
  // failed.
  auto after = post_good_form(address);
  ASSERT_FALSE(after) << "the port still answered with " << after->status;
  EXPECT_EQ(after.error(), httplib::Error::Connection);
}

// The host's own command table carries both commands over one Pending; the refused call leaves it
// Idle, and cancel from another window label still answers null.
TEST_F(HostCommandsWithSignIn, TheHostsTableCarriesBothCommandsOnItsPending) {
  auto refused = app->invoke("main", "browser_sign_in", {{"provider", "Apple"}});
  EXPECT_EQ(refused.error, "Invalid sign-in provider");
  auto cancelled = app->invoke("call-a-b", "cancel_browser_sign_in", Json::object());
  ASSERT_TRUE(cancelled.ok) << cancelled.error;
  EXPECT_TRUE(cancelled.value.is_null());
  EXPECT_EQ(app->state().get<Pending>().state(), Pending::State::Idle);
}

}  // namespace
}  // namespace moxlin::host::desktop_auth
