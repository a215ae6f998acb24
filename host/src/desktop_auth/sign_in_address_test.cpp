/*
 * Tests the sign-in address rules: which web origins pass with and without the local debug server
 * allowed, that this build's own setting passes, the exact text of the browser address, the
 * exact-match provider list, and the shape and freshness of state tokens. Each origin case holds
 * either the serialised origin or the error sentence, so one comparison covers both outcomes.
 */
#include "desktop_auth/sign_in_address.hpp"

#include <gtest/gtest.h>

#include <set>

#include "desktop_auth/state_token.hpp"

namespace moxlin::host::desktop_auth {
namespace {

struct OriginCase {
  const char* origin;
  bool debug_server_allowed;
  const char* result;  // the serialised origin, or the error sentence
};

TEST(SignInWebOrigin, AcceptsHttpsOnTheWebHostAndLoopbackOnlyInDevBuilds) {
  // The refusal quotes settings.web_host, which every case below sets to the same host.
  const char* refusal = "Desktop sign-in must use app.moxlin.test or a local debug server";
  const OriginCase cases[] = {
      {"https://app.moxlin.test", false, "https://app.moxlin.test"},
      {"https://APP.moxlin.test:8443/base/", false, "https://app.moxlin.test:8443"},
      {"https://app.moxlin.test:443", false, "https://app.moxlin.test"},
      {"http://app.moxlin.test", false, refusal},
      {"https://evil.test", false, refusal},
      {"https://app.moxlin.test.evil.test", false, refusal},
      {"https://user:pw@app.moxlin.test", false, refusal},
      {"https://user@app.moxlin.test", false, refusal},
      {"http://127.0.0.1:5180", false, refusal},
      {"http://127.0.0.1:5180", true, "http://127.0.0.1:5180"},
      {"http://localhost:5180", true, "http://localhost:5180"},
      {"http://[::1]:5180", true, "http://[::1]:5180"},
      {"http://user@127.0.0.1:5180", true, refusal},
      {"http://192.168.1.5:5180", true, refusal},
      {"not an origin", false, "Invalid desktop web URL"},
      {"", true, "Invalid desktop web URL"},
  };
  for (const auto& c : cases) {
    // link_hosts stays empty because sign_in_web_origin never reads it.
    const SignInSettings settings{.web_app_origin = c.origin, .web_host = "app.moxlin.test",
                                  .accept_local_debug_server = c.debug_server_allowed};
    auto origin = sign_in_web_origin(settings);
    EXPECT_EQ(origin ? *origin : origin.error(), c.result) << c.origin;
  }
}

TEST(SignInWebOrigin, ThisBuildsSettingPasses) {
  // A preset whose origin the sign-in refuses would make every desktop sign-in fail.
  auto origin = sign_in_web_origin(build_sign_in_settings());
  EXPECT_TRUE(origin) << origin.error();
}

TEST(SignInUrl, CarriesCallbackStateAndOnlyAGivenProvider) {
  const std::string token(64, 'c');
  auto with = sign_in_url("https://app.moxlin.test", "127.0.0.1:40001", token, "github");
  ASSERT_TRUE(with);
  // The token is lower-case hex and the provider plain letters, so form encoding leaves both
  // unchanged; only the callback shows escapes.
  EXPECT_EQ(*with, "https://app.moxlin.test/signin/desktop?callback=http%3A%2F%2F127.0.0.1%3A40001%2Fcallback&state=" +
                       token + "&provider=github");
  auto without = sign_in_url("http://127.0.0.1:5180", "127.0.0.1:40001", token, std::nullopt);
  ASSERT_TRUE(without);
  EXPECT_EQ(*without, "http://127.0.0.1:5180/signin/desktop?callback=http%3A%2F%2F127.0.0.1%3A40001%2Fcallback&state=" + token);
}

TEST(SignInProvider, OnlyTheFourNamesAsWritten) {
  for (const char* known : {"google", "apple", "microsoft", "github"}) EXPECT_TRUE(is_sign_in_provider(known)) << known;
  // Case changes, a trailing space and the empty string all fail, since matching is exact.
  for (const char* unknown : {"Google", "GITHUB", "", "google ", "facebook"}) EXPECT_FALSE(is_sign_in_provider(unknown)) << unknown;
}

TEST(StateToken, IsTwoFreshVersion4UuidsInLowerCaseHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    auto token = make_state_token();
    ASSERT_TRUE(token) << token.error();
    ASSERT_EQ(token->size(), kStateTokenLength);
    EXPECT_EQ(token->find_first_not_of("0123456789abcdef"), std::string::npos) << *token;
    // A token is two hyphen-less UUIDs back to back, so the halves start at 0 and 32; in 32 hex
    // digits the version digit sits at 12 and the variant digit at 16.
    for (std::size_t half : {0u, 32u}) {
      EXPECT_EQ((*token)[half + 12], '4') << *token;                                     // version
      EXPECT_NE(std::string("89ab").find((*token)[half + 16]), std::string::npos) << *token;  // variant
    }
    seen.insert(*token);
  }
  // Fifty tokens with no repeat show each one is freshly drawn.
  EXPECT_EQ(seen.size(), 50u);
}

}  // namespace
}  // namespace moxlin::host::desktop_auth
