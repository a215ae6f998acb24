#include "desktop_auth/callback_checks.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "desktop_auth/return_form.hpp"

namespace moxlin::host::desktop_auth {
namespace {

const std::string kToken(64, 'a');
const CallbackExpectation kExpected{.state_token = kToken,
                                    .origin = "https://app.moxlin.test",
                                    .host = "127.0.0.1:43117",
                                    .link_hosts = {"auth.moxlin.test"}};
const CallbackHeaders kHeaders{.origin = "https://app.moxlin.test", .host = "127.0.0.1:43117"};
const ReturnForm kForm{.uid = "uid-1", .state = kToken, .email = "ada@example.com",
                       .link = "https://auth.moxlin.test/action?mode=signIn&oobCode=abc"};

// `length` bytes in all, ending in "@example.com".
std::string email_of_bytes(std::size_t length) { return std::string(length - 12, 'e') + "@example.com"; }

std::string link_of_bytes(std::size_t length) {
  const std::string base = "https://auth.moxlin.test/action?mode=signIn&oobCode=abc&pad=";
  return base + std::string(length - base.size(), 'p');
}

struct CheckCase {
  const char* what;
  CallbackHeaders headers;
  ReturnForm form;
  std::optional<CallbackRefusal> refusal;
};

TEST(CallbackChecks, EachCheckHoldsAtItsBoundary) {
  const auto with = [](auto change) {
    ReturnForm form = kForm;
    change(form);
    return form;
  };
  std::string other_token = kToken;
  other_token[63] = 'b';
  const std::string uid_128 = "\xC3\xA9" + std::string(127, 'u');  // 128 characters, 129 bytes
  const CheckCase cases[] = {
      {"everything as expected", kHeaders, kForm, std::nullopt},
      {"no origin header", {.origin = std::nullopt, .host = kHeaders.host}, kForm, CallbackRefusal::Origin},
      {"another origin", {.origin = "https://evil.test", .host = kHeaders.host}, kForm, CallbackRefusal::Origin},
      {"origin with a trailing slash", {.origin = "https://app.moxlin.test/", .host = kHeaders.host}, kForm, CallbackRefusal::Origin},
      {"origin with a control byte", {.origin = "https://app.moxlin.test\x01", .host = kHeaders.host}, kForm, CallbackRefusal::Origin},
      {"no host header", {.origin = kHeaders.origin, .host = std::nullopt}, kForm, CallbackRefusal::Host},
      {"localhost instead of the address", {.origin = kHeaders.origin, .host = "localhost:43117"}, kForm, CallbackRefusal::Host},
      {"another port", {.origin = kHeaders.origin, .host = "127.0.0.1:43118"}, kForm, CallbackRefusal::Host},
      {"state differs in one character", kHeaders, with([&](ReturnForm& f) { f.state = other_token; }), CallbackRefusal::State},
      {"empty state", kHeaders, with([](ReturnForm& f) { f.state.clear(); }), CallbackRefusal::State},
      {"empty uid", kHeaders, with([](ReturnForm& f) { f.uid.clear(); }), CallbackRefusal::Uid},
      {"uid of 128 characters", kHeaders, with([&](ReturnForm& f) { f.uid = uid_128; }), std::nullopt},
      {"uid of 129 characters", kHeaders, with([&](ReturnForm& f) { f.uid = uid_128 + "u"; }), CallbackRefusal::Uid},
      {"email of 254 bytes", kHeaders, with([](ReturnForm& f) { f.email = email_of_bytes(254); }), std::nullopt},
      {"email of 255 bytes", kHeaders, with([](ReturnForm& f) { f.email = email_of_bytes(255); }), CallbackRefusal::Email},
      {"email without @", kHeaders, with([](ReturnForm& f) { f.email = "ada.example.com"; }), CallbackRefusal::Email},
      {"link of 16,384 bytes", kHeaders, with([](ReturnForm& f) { f.link = link_of_bytes(16384); }), std::nullopt},
      {"link of 16,385 bytes", kHeaders, with([](ReturnForm& f) { f.link = link_of_bytes(16385); }), CallbackRefusal::Link},
      {"http link", kHeaders, with([](ReturnForm& f) { f.link = "http://auth.moxlin.test/action?mode=signIn&oobCode=abc"; }), CallbackRefusal::Link},
      {"empty oobCode", kHeaders, with([](ReturnForm& f) { f.link = "https://auth.moxlin.test/action?mode=signIn&oobCode="; }), CallbackRefusal::Link},
      {"no oobCode", kHeaders, with([](ReturnForm& f) { f.link = "https://auth.moxlin.test/action?mode=signIn"; }), CallbackRefusal::Link},
      {"another mode", kHeaders, with([](ReturnForm& f) { f.link = "https://auth.moxlin.test/action?mode=resetPassword&oobCode=abc"; }), CallbackRefusal::Link},
      {"mode in another case", kHeaders, with([](ReturnForm& f) { f.link = "https://auth.moxlin.test/action?mode=signin&oobCode=abc"; }), CallbackRefusal::Link},
      {"parameters only in the fragment", kHeaders, with([](ReturnForm& f) { f.link = "https://auth.moxlin.test/action#mode=signIn&oobCode=abc"; }), CallbackRefusal::Link},
      {"relative link", kHeaders, with([](ReturnForm& f) { f.link = "/action?mode=signIn&oobCode=abc"; }), CallbackRefusal::Link},
      {"encoded parameters", kHeaders, with([](ReturnForm& f) { f.link = "https://auth.moxlin.test/a?mod%65=sign%49n&oobCode=a%2Bb"; }), std::nullopt},
      {"a link to another host", kHeaders, with([](ReturnForm& f) { f.link = "https://evil.test/action?mode=signIn&oobCode=abc"; }), CallbackRefusal::Link},
      {"a host that only starts like the provider's", kHeaders,
       with([](ReturnForm& f) { f.link = "https://auth.moxlin.test.evil.test/action?mode=signIn&oobCode=abc"; }), CallbackRefusal::Link},
      {"the provider's host on another port", kHeaders,
       with([](ReturnForm& f) { f.link = "https://auth.moxlin.test:8443/action?mode=signIn&oobCode=abc"; }), CallbackRefusal::Link},
      {"the provider's host behind credentials", kHeaders,
       with([](ReturnForm& f) { f.link = "https://evil.test@auth.moxlin.test/action?mode=signIn&oobCode=abc"; }), CallbackRefusal::Link},
      {"the provider's host with its default port and in capitals", kHeaders,
       with([](ReturnForm& f) { f.link = "https://AUTH.moxlin.test:443/action?mode=signIn&oobCode=abc"; }), std::nullopt},
      // The checks run in order: the first failure is the one reported.
      {"wrong host and wrong state", {.origin = kHeaders.origin, .host = "localhost:43117"},
       with([&](ReturnForm& f) { f.state = other_token; }), CallbackRefusal::Host},
  };
  for (const auto& c : cases) EXPECT_EQ(refuse_callback(c.headers, c.form, kExpected), c.refusal) << c.what;
}

// The dev preset lets the Auth emulator's plain-http links on loopback through; a release build
// (the setting off) takes https links alone, and neither takes http anywhere else.
TEST(CallbackChecks, HttpLinksPassOnlyOnLoopbackAndOnlyWithTheLoopbackSetting) {
  struct LinkCase {
    const char* link;
    bool release;
    bool dev;
  };
  const LinkCase cases[] = {
      {"https://auth.moxlin.test/action?mode=signIn&oobCode=abc", true, true},
      {"https://127.0.0.1:9099/emulator/action?mode=signIn&oobCode=abc", true, true},
      {"http://127.0.0.1:9099/emulator/action?mode=signIn&oobCode=abc", false, true},
      {"http://localhost:9099/emulator/action?mode=signIn&oobCode=abc", false, true},
      {"http://LOCALHOST:9099/emulator/action?mode=signIn&oobCode=abc", false, true},
      {"http://[::1]:9099/emulator/action?mode=signIn&oobCode=abc", false, true},
      {"http://auth.moxlin.test/action?mode=signIn&oobCode=abc", false, false},
      {"http://127.0.0.2/emulator/action?mode=signIn&oobCode=abc", false, false},
      {"http://127.0.0.1.evil.test/action?mode=signIn&oobCode=abc", false, false},
      {"http://127.0.0.1:9099@evil.test/action?mode=signIn&oobCode=abc", false, false},
      {"ftp://127.0.0.1/action?mode=signIn&oobCode=abc", false, false},
      // The other link checks still hold for a loopback http link.
      {"http://127.0.0.1:9099/emulator/action?mode=signIn&oobCode=", false, false},
      {"http://127.0.0.1:9099/emulator/action?mode=resetPassword&oobCode=abc", false, false},
  };
  // Every host named here may carry links: this test is about schemes.
  const std::vector<std::string> hosts{"auth.moxlin.test", "127.0.0.1:9099", "localhost:9099", "[::1]:9099",
                                       "127.0.0.2", "127.0.0.1.evil.test", "evil.test", "127.0.0.1"};
  for (const auto& c : cases) {
    EXPECT_EQ(acceptable_sign_in_link(c.link, false, hosts), c.release) << "release: " << c.link;
    EXPECT_EQ(acceptable_sign_in_link(c.link, true, hosts), c.dev) << "dev: " << c.link;
  }

  // The setting reaches the link check through the expectation the listener holds.
  ReturnForm form = kForm;
  form.link = "http://127.0.0.1:9099/emulator/action?mode=signIn&oobCode=abc";
  CallbackExpectation dev = kExpected;
  dev.accept_loopback_http_link = true;
  dev.link_hosts.push_back("127.0.0.1:9099");
  EXPECT_EQ(refuse_callback(kHeaders, form, kExpected), CallbackRefusal::Link);
  EXPECT_EQ(refuse_callback(kHeaders, form, dev), std::nullopt);
}

TEST(ReturnForm, DecodesTheFourFieldsOrRefusesTheBody) {
  const std::string good = "uid=u%C3%A9&state=s&email=ada%40example.com&link=https%3A%2F%2Fx.test%2F%3Fa%3Db+c&extra=1";
  auto form = decode_return_form("application/x-www-form-urlencoded; charset=UTF-8", good);
  ASSERT_TRUE(form);
  EXPECT_EQ(*form, (ReturnForm{.uid = "u\xC3\xA9", .state = "s", .email = "ada@example.com", .link = "https://x.test/?a=b c"}));

  const std::pair<const char*, const char*> wrong_type[] = {
      {"", good.c_str()}, {"text/plain", good.c_str()}, {"multipart/form-data; boundary=x", good.c_str()}};
  for (auto [type, body] : wrong_type) {
    auto refused = decode_return_form(type, body);
    ASSERT_FALSE(refused) << type;
    EXPECT_EQ(refused.error(), kUnsupportedContentType) << type;
  }
  const char* undecodable[] = {
      "uid=u&state=s&email=e%40x",                  // no link
      "",                                           // nothing at all
      "uid=u&uid=v&state=s&email=e%40x&link=l",     // a field twice
      "uid=%FF&state=s&email=e%40x&link=l",         // not UTF-8
      "{\"uid\":\"u\"}",                            // JSON is not a form
  };
  for (const char* body : undecodable) {
    auto refused = decode_return_form("application/x-www-form-urlencoded", body);
    ASSERT_FALSE(refused) << body;
    EXPECT_EQ(refused.error(), kUndecodableForm) << body;
  }
}

}  // namespace
}  // namespace moxlin::host::desktop_auth
