/*
 * Tables of targets, each with the verdict judge_checkout_navigation must give for a billing
 * checkout of team-1. They show which variants of the return address count, which near misses are
 * just ordinary secure pages, and which addresses are blocked outright.
 */
#include "checkout/checkout_navigation.hpp"

#include <gtest/gtest.h>

namespace moxlin::host::checkout {
namespace {

const ReturnAddress kBilling{.web_host = "app.moxlin.test", .project = "team-1", .kind = "billing"};

struct Target {
  const char* address;
  CheckoutNavigation verdict;
};

constexpr auto Returned = CheckoutNavigation::Returned;
constexpr auto Allow = CheckoutNavigation::Allow;
constexpr auto Block = CheckoutNavigation::Block;

TEST(CheckoutNavigation, OnlyTheReturnAddressOfThisCheckoutEndsIt) {
  // An upper-case host, an explicit 443, a fragment, extra parameters, a dot segment and
  // percent-encoded letters still return, because the comparison works on the parsed address. A
  // trailing slash, another project, a capital P, another value, or a lookalike or foreign host
  // only load as ordinary pages.
  const Target targets[] = {
      {"https://app.moxlin.test/p/team-1/settings?billing=done", Returned},
      {"https://APP.moxlin.test:443/p/team-1/settings?tab=plan&billing=done#top", Returned},
      {"https://app.moxlin.test/p/team-1/./settings?billin%67=don%65", Returned},
      // The other kind's parameter, or this kind with another value: an ordinary page.
      {"https://app.moxlin.test/p/team-1/settings?credits=done", Allow},
      {"https://app.moxlin.test/p/team-1/settings?billing=done2", Allow},
      {"https://app.moxlin.test/p/team-1/settings?billing", Allow},
      {"https://app.moxlin.test/p/team-1/settings?xbilling=done", Allow},
      {"https://app.moxlin.test/p/team-1/settings", Allow},
      {"https://app.moxlin.test/p/team-1/settings/?billing=done", Allow},
      {"https://app.moxlin.test/p/team-2/settings?billing=done", Allow},
      {"https://app.moxlin.test/P/team-1/settings?billing=done", Allow},
      {"https://app.moxlin.test.evil.example/p/team-1/settings?billing=done", Allow},
      {"https://evil.example/p/team-1/settings?billing=done", Allow},
      // Not secure in one way or another: not the return address, and not loaded either.
      {"https://app.moxlin.test:8443/p/team-1/settings?billing=done", Block},
      {"https://user:pw@app.moxlin.test/p/team-1/settings?billing=done", Block},
      {"https://user@app.moxlin.test/p/team-1/settings?billing=done", Block},
      {"http://app.moxlin.test/p/team-1/settings?billing=done", Block},
  };
  for (const auto& t : targets) EXPECT_EQ(judge_checkout_navigation(t.address, kBilling), t.verdict) << t.address;
}

// Only the parameter named by the checkout's kind counts as done.
TEST(CheckoutNavigation, KindDecidesWhichParameterCounts) {
  const ReturnAddress credits{.web_host = "app.moxlin.test", .project = "team-1", .kind = "credits"};
  EXPECT_EQ(judge_checkout_navigation("https://app.moxlin.test/p/team-1/settings?credits=done", credits), Returned);
  EXPECT_EQ(judge_checkout_navigation("https://app.moxlin.test/p/team-1/settings?billing=done", credits), Allow);
}

// about:blank loads only as that exact text; with a fragment it is blocked, as is about:srcdoc.
// Any scheme other than https, a non-default port and unparseable or empty text are blocked too.
TEST(CheckoutNavigation, LoadsSecureWebPagesAndBlankAndNothingElse) {
  const Target targets[] = {
      {"https://checkout.paystack.test/abc", Allow},
      {"https://bank.example/3ds?step=2", Allow},
      {"about:blank", Allow},
      {"about:blank#x", Block},
      {"about:srcdoc", Block},
      {"http://checkout.paystack.test/abc", Block},
      {"https://checkout.paystack.test:8443/abc", Block},
      {"mailto:billing@example.com", Block},
      {"javascript:alert(1)", Block},
      {"data:text/html,hi", Block},
      {"app://localhost/signin", Block},
      {"moxlin://open/p/x", Block},
      {"not a url", Block},
      {"", Block},
  };
  for (const auto& t : targets) EXPECT_EQ(judge_checkout_navigation(t.address, kBilling), t.verdict) << t.address;
}

}  // namespace
}  // namespace moxlin::host::checkout
