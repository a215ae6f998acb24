/*
 * Drives open_checkout end to end through a fake app. The fixture registers the command with fixed
 * settings and invokes it as a window's page would. The tests then play the webview's part
 * themselves: they call the window options' navigation, frame-navigation and new-window policies
 * directly and fire window events. Endings are observed as "desktop-checkout-closed" events, and
 * only after app.run_posted(), because an ending reached by navigation is announced from a posted
 * task. The tests cover the order of argument checks, the window's options, both ways a checkout
 * ends, a race between them, and when a popup becomes a checkout window.
 */
#include "checkout/checkout_commands.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "testing/fake_app.hpp"

namespace moxlin::host::checkout {
namespace {

using shell::Json;
using shell::Size;
using shell::WindowEventKind;
using shell::testing::EmittedEvent;
using shell::testing::FakeApp;
using shell::testing::FakeWindow;

// Two provider hosts: the checkout host and the bare main host. The cases below show that a URL on
// the main host is accepted while any other subdomain of it is not. The return address must be on
// web_host.
const CheckoutSettings kSettings{.provider_hosts = {"checkout.paystack.test", "paystack.test"},
                                 .web_host = "app.moxlin.test"};
// A valid id; the first checkout window is labelled "checkout-" followed by this text.
constexpr const char* kId = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
constexpr const char* kProviderPage = "https://checkout.paystack.test/pay/abc";
// The billing return address for team-1 on the web host; reaching it ends the standard checkout as
// returned.
constexpr const char* kReturnAddress = "https://app.moxlin.test/p/team-1/settings?billing=done";

// With its defaults this builds the one accepted billing call; each test overrides only the
// argument it is probing.
Json checkout_args(std::string id = kId, std::string project = "team-1", std::string kind = "billing",
                   std::string url = kProviderPage) {
  return {{"id", std::move(id)}, {"project", std::move(project)}, {"kind", std::move(kind)}, {"url", std::move(url)}};
}

class Checkout : public ::testing::Test {
 protected:
  // Registers open_checkout as the only command; an ASSERT in SetUp stops the test if the build
  // fails.
  void SetUp() override {
    shell::Builder builder;
    builder.commands({open_checkout_command(kSettings)});
    auto built = app.build(std::move(builder));
    ASSERT_TRUE(built) << built.error();
  }

  // Opens the standard checkout and returns its first window.
  FakeWindow* open() {
    // Success carries a null value: the reply says the window opened, not how the checkout ended.
    auto reply = app.invoke("main", "open_checkout", checkout_args());
    EXPECT_TRUE(reply.ok && reply.value.is_null()) << reply.error;
    // Null when no window with that label was created; callers assert on it.
    return app.fake_window(std::string("checkout-") + kId);
  }

  // What the provider's page does when it opens a popup.
  FakeWindow* popup_from(FakeWindow& opener, shell::NewWindowRequest request) {
    // Asks the opener's new-window policy as the webview would; a refusal gives null, otherwise
    // the fake window created under the popup's label.
    auto window = opener.options.new_window_policy(request);
    return window ? app.fake_window(window->label()) : nullptr;
  }

  std::vector<EmittedEvent> closed_events() {
    // Posted tasks run first, so an ending announced from a navigation callback is counted.
    app.run_posted();
    std::vector<EmittedEvent> found;
    for (const auto& e : app.events)
      if (e.event == "desktop-checkout-closed") found.push_back(e);
    return found;
  }

  // Exactly one event, sent to the main window, with the id and the outcome; calling it twice in
  // one test shows that a later trigger adds no second event.
  void expect_one_ending(bool returned) {
    const auto events = closed_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].target_label, "main");
    EXPECT_EQ(events[0].payload, (Json{{"id", kId}, {"returned", returned}}));
  }

  FakeApp app;
};

struct ArgumentCase {
  const char* caller;
  Json args;
  // Null means the call must succeed.
  const char* error;  // null: accepted
};

TEST_F(Checkout, ArgumentsAreCheckedInOrder) {
  // The last case expects 160 characters to pass, and the fifth case expects 161 to fail.
  const std::string long_project(160, 'p');
  const auto to = [](std::string url) { return checkout_args(kId, "team-1", "credits", std::move(url)); };
  const char* unknown = "Unrecognised checkout provider";
  // The errors show the order of the checks. A caller other than the main window fails as invalid
  // even with a good URL. A bad id, project or kind wins over a bad URL. An unparseable or
  // relative URL gives the link error. A parsed URL that is not https, has a non-default port or
  // credentials, or is on an unlisted host gives the provider error. Port 443 is accepted because
  // the parser drops the default port.
  const ArgumentCase cases[] = {
      {"call-x", checkout_args(), "Invalid checkout"},
      {"call-x", to("no url"), "Invalid checkout"},
      {"main", checkout_args("7c9e6679", "team-1", "billing", "no url"), "Invalid checkout"},
      {"main", checkout_args(kId, "team.1"), "Invalid checkout"},
      {"main", checkout_args(kId, long_project + "p"), "Invalid checkout"},
      {"main", checkout_args(kId, ""), "Invalid checkout"},
      {"main", checkout_args(kId, "team-1", "plan", "no url"), "Invalid checkout"},
      {"main", checkout_args(kId, "team-1", "Billing"), "Invalid checkout"},
      {"main", to("no url"), "Invalid checkout link"},
      {"main", to("/pay/abc"), "Invalid checkout link"},
      {"main", to("http://checkout.paystack.test/pay"), unknown},
      {"main", to("https://checkout.paystack.test:8443/pay"), unknown},
      {"main", to("https://u:p@checkout.paystack.test/pay"), unknown},
      {"main", to("https://evil.test/pay"), unknown},
      {"main", to("https://checkout.paystack.test.evil.test/pay"), unknown},
      {"main", to("https://x.paystack.test/pay"), unknown},
      {"main", checkout_args(kId, long_project, "credits", "https://paystack.test:443/pay"), nullptr},
  };
  for (const auto& c : cases) {
    auto reply = app.invoke(c.caller, "open_checkout", c.args);
    // answered stays false when the host sent nothing, so every case must get a reply.
    ASSERT_TRUE(reply.answered) << c.args;
    if (c.error) {
      EXPECT_EQ(reply.error, c.error) << c.caller << " " << c.args;
    } else {
      EXPECT_TRUE(reply.ok) << c.args << ": " << reply.error;
    }
  }
  // Only the accepted call opened a window.
  EXPECT_NE(app.fake_window(std::string("checkout-") + kId), nullptr);
  // Neither the rejected calls nor the successful open announce an ending.
  EXPECT_TRUE(closed_events().empty());
}

TEST_F(Checkout, WindowShowsTheCheckedAddressWithItsOwnRules) {
  // A braced upper-case id and a mixed-case URL with a space. The label keeps the id as given,
  // while the window loads the URL as the parser normalised it: lower-case scheme and host, and
  // the space percent-encoded.
  auto reply = app.invoke("main", "open_checkout",
                          checkout_args("{7C9E6679-7425-40DE-944B-E07FC1F90AE7}", "team-1", "credits",
                                        "HTTPS://Checkout.Paystack.TEST/pay/a b"));
  ASSERT_TRUE(reply.ok) << reply.error;
  auto* window = app.fake_window("checkout-{7C9E6679-7425-40DE-944B-E07FC1F90AE7}");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->options.url, "https://checkout.paystack.test/pay/a%20b");
  EXPECT_EQ(window->options.title, "Moxlin secure checkout \u00B7 Paystack");
  EXPECT_EQ(window->size, (Size{520, 760}));
  EXPECT_EQ(window->min_size, (Size{380, 520}));
  EXPECT_FALSE(window->options.permission_policy) << "the provider's page gets no automatic grants";

  // Blocked navigations open nothing elsewhere either, in the window or in its frames.
  ASSERT_TRUE(window->options.frame_navigation_policy) << "frames follow the checkout's rules, not the shell's";
  // The same checks run on both policies, because the window is given one policy object for both.
  for (const auto& policy : {window->options.navigation_policy, window->options.frame_navigation_policy}) {
    for (const char* address : {"mailto:billing@example.com", "http://example.com/", "mxtest://pay/4242",
                                "data:text/html,hi"})
      EXPECT_FALSE(policy(address)) << address;
    // A secure page on any other host loads, such as a bank's verification step.
    EXPECT_TRUE(policy("https://bank.example/3ds"));
  }
  // run_posted runs any pending tasks first, so a blocked address handed to the system opener
  // would show up in opened.
  app.run_posted();
  EXPECT_TRUE(app.opener_fake.opened.empty());
}

TEST_F(Checkout, WindowThatCannotBeBuiltGivesItsSentence) {
  // Window creation fails, so the command answers with its fixed sentence instead of a null reply.
  app.fail_create_window = true;
  EXPECT_EQ(app.invoke("main", "open_checkout", checkout_args()).error, "Could not open secure checkout");
}

TEST_F(Checkout, ReachingTheReturnAddressEndsItOnceAndClosesEveryWindow) {
  auto* first = open();
  ASSERT_NE(first, nullptr);
  // The popup request comes through the first window's new-window policy, so the popup is recorded
  // in the same record.
  auto* popup = popup_from(*first, {.url = "https://bank.example/3ds"});
  ASSERT_NE(popup, nullptr);

  // The credits parameter does not end a billing checkout: just another secure page.
  EXPECT_TRUE(first->options.navigation_policy("https://app.moxlin.test/p/team-1/settings?credits=done"));
  EXPECT_TRUE(closed_events().empty());

  // The return address is reached from the popup, not the first window. Every window shares the
  // record, so any of them can end the checkout.
  EXPECT_FALSE(popup->options.navigation_policy(kReturnAddress)) << "the return address itself is never loaded";
  // The navigation claimed the ending and posted the announcement; closed_events runs it.
  expect_one_ending(/*returned=*/true);
  // announce_ending asked every recorded window to close, the popup included.
  EXPECT_TRUE(first->closed_request);
  EXPECT_TRUE(popup->closed_request);

  // The windows going away afterwards, and a second arrival, add nothing.
  app.fire_window_event(popup->label(), WindowEventKind::Destroyed);
  app.fire_window_event(first->label(), WindowEventKind::Destroyed);
  EXPECT_FALSE(first->options.navigation_policy(kReturnAddress));
  expect_one_ending(/*returned=*/true);
}

TEST_F(Checkout, ClosingTheFirstWindowEndsItAsNotReturned) {
  auto* first = open();
  ASSERT_NE(first, nullptr);
  auto* popup = popup_from(*first, {.url = "https://bank.example/3ds"});
  ASSERT_NE(popup, nullptr);
  auto* second_popup = popup_from(*popup, {.url = "https://bank.example/otp"});
  ASSERT_NE(second_popup, nullptr);

  // Popups get no event handler, so destroying one ends nothing.
  app.fire_window_event(popup->label(), WindowEventKind::Destroyed);
  EXPECT_TRUE(closed_events().empty()) << "closing a popup alone ends nothing";

  app.fire_window_event(first->label(), WindowEventKind::Destroyed);
  // The first window's Destroyed event claims the ending with returned false.
  expect_one_ending(/*returned=*/false);
  // A popup of a popup is added to the same record, so it is closed as well.
  EXPECT_TRUE(second_popup->closed_request);
}

TEST_F(Checkout, ReturnWinsOverACloseThatArrivesBeforeItIsAnnounced) {
  auto* first = open();
  ASSERT_NE(first, nullptr);
  // The navigation handler runs; before the event loop gets to announce it, the window goes.
  EXPECT_FALSE(first->options.navigation_policy(kReturnAddress));
  // end_checkout finds the ending already claimed, so the posted announcement with returned true
  // is the only one.
  app.fire_window_event(first->label(), WindowEventKind::Destroyed);
  expect_one_ending(/*returned=*/true);
}

TEST_F(Checkout, ReturnAndCloseRacingOnTwoThreadsEndItOnce) {
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    // A fresh id each round keeps checkouts apart. 1000 + round gives 1000 to 1049, so the last
    // four characters stay hex digits and the id stays a UUID; round 7 ends in "f1f91007".
    const std::string id = "7c9e6679-7425-40de-944b-e07fc1f9" + std::to_string(1000 + round);
    ASSERT_TRUE(app.invoke("main", "open_checkout", checkout_args(id)).ok);
    auto* first = app.fake_window("checkout-" + id);
    ASSERT_NE(first, nullptr);
    // A copy of the policy, so the thread calls its own.
    const auto policy = first->options.navigation_policy;
    // Navigation on a second thread against Destroyed on this one. The atomic exchange in
    // claim_ending lets exactly one of them win.
    std::thread navigation([&] { policy(kReturnAddress); });
    app.fire_window_event(first->label(), WindowEventKind::Destroyed);
    navigation.join();
    // Runs the posted announcement in case the navigation won.
    app.run_posted();
    std::size_t endings = 0;
    // app.events accumulates across rounds, so only this round's id is counted.
    for (const auto& e : app.events) endings += e.event == "desktop-checkout-closed" && e.payload["id"] == id;
    EXPECT_EQ(endings, 1u);
  }
}

TEST_F(Checkout, PopupsBecomeCheckoutWindowsOnlyForSecureAddressesWhileItRuns) {
  auto* first = open();
  ASSERT_NE(first, nullptr);
  // The popup path accepts only secure web addresses. Unlike navigation it refuses about:blank,
  // and it also refuses http, a non-default port, a user name, javascript and empty text.
  for (const char* refused : {"http://bank.example/3ds", "https://bank.example:8443/", "https://u@bank.example/",
                              "about:blank", "javascript:alert(1)", ""}) {
    EXPECT_EQ(first->options.new_window_policy({.url = refused}), nullptr) << refused;
  }

  auto* popup =
      popup_from(*first, {.url = "https://bank.example/3ds", .position = shell::Point{40, 60}, .size = Size{600, 500}});
  ASSERT_NE(popup, nullptr);
  const std::string prefix = std::string("checkout-") + kId + "-";
  ASSERT_TRUE(popup->label().starts_with(prefix)) << popup->label();
  const std::string suffix = popup->label().substr(prefix.size());
  // 36 characters is a UUID in its hyphenated form.
  EXPECT_EQ(suffix.size(), 36u);
  // Index 14 is the version digit of the 8-4-4-4-12 form.
  EXPECT_EQ(suffix[14], '4') << "a version 4 UUID: " << suffix;
  // The popup starts blank and the webview then hands it the requested page.
  EXPECT_EQ(popup->options.url, "about:blank");
  EXPECT_EQ(popup->options.title, first->options.title);
  EXPECT_EQ(popup->options.position, (shell::Point{40, 60}));
  EXPECT_EQ(popup->size, (Size{600, 500}));
  // The minimum size stays the checkout's, whatever the request asks for.
  EXPECT_EQ(popup->min_size, (Size{380, 520}));
  EXPECT_FALSE(popup->options.event_handler) << "only the first window's closing ends the checkout";

  // Without a position or size, the popup has no position and takes the default checkout size.
  auto* unplaced = popup_from(*first, {.url = "https://bank.example/otp"});
  ASSERT_NE(unplaced, nullptr);
  // Each popup label carries a new UUID, so labels never collide.
  EXPECT_NE(unplaced->label(), popup->label());
  EXPECT_FALSE(unplaced->options.position);
  EXPECT_EQ(unplaced->size, (Size{520, 760}));

  // The first window's Destroyed event ends the checkout; has_ended is then true and every
  // window's new-window policy refuses.
  app.fire_window_event(first->label(), WindowEventKind::Destroyed);
  app.run_posted();
  EXPECT_EQ(popup->options.new_window_policy({.url = "https://bank.example/late"}), nullptr)
      << "an ended checkout opens no more windows";
}

}  // namespace
}  // namespace moxlin::host::checkout
