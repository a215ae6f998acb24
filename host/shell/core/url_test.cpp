#include "core/url.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace moxlin::shell::core {
namespace {

struct NormalisedCase {
  const char* input;
  const char* text;
  const char* origin;
  friend std::ostream& operator<<(std::ostream& out, const NormalisedCase& c) { return out << c.input; }
};

class UrlNormalisation : public testing::TestWithParam<NormalisedCase> {};

TEST_P(UrlNormalisation, WritesTheAddressBackInNormalisedForm) {
  auto url = parse_url(GetParam().input);
  ASSERT_TRUE(url) << url.error();
  EXPECT_EQ(url->text(), GetParam().text);
  EXPECT_EQ(url->origin(), GetParam().origin);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, UrlNormalisation,
    testing::Values(NormalisedCase{"HTTPS://Example.COM", "https://example.com/", "https://example.com"},
                    NormalisedCase{"https://example.com:443/a?b=1#c", "https://example.com/a?b=1#c", "https://example.com"},
                    NormalisedCase{"http://example.com:8080", "http://example.com:8080/", "http://example.com:8080"},
                    NormalisedCase{"https://example.com/a/./b/../c", "https://example.com/a/c", "https://example.com"},
                    NormalisedCase{"https://example.com/a/b/..", "https://example.com/a/", "https://example.com"},
                    NormalisedCase{"https://example.com/a b?c d", "https://example.com/a%20b?c%20d", "https://example.com"},
                    NormalisedCase{"https://ex%41mple.com/", "https://example.com/", "https://example.com"},
                    NormalisedCase{"  https://exa\nmple.com/\t ", "https://example.com/", "https://example.com"},
                    NormalisedCase{"https:\\\\example.com\\x", "https://example.com/x", "https://example.com"},
                    NormalisedCase{"https://[::1]:8443/x", "https://[::1]:8443/x", "https://[::1]:8443"},
                    NormalisedCase{"mailto:Someone@Example.com?subject=Hi", "mailto:Someone@Example.com?subject=Hi", "null"},
                    NormalisedCase{"app://localhost/signin", "app://localhost/signin", "null"},
                    NormalisedCase{"blob:http://APP.localhost:80/0f1e", "blob:http://APP.localhost:80/0f1e",
                                   "http://app.localhost"},
                    NormalisedCase{"blob:app://localhost/0f1e", "blob:app://localhost/0f1e", "null"},
                    NormalisedCase{"file:///etc/passwd", "file:///etc/passwd", "null"},
                    NormalisedCase{"javascript:alert(1)", "javascript:alert(1)", "null"}));

TEST(Url, ReadsCredentialsBeforeTheHost) {
  auto both = parse_url("https://user:secret@example.com/");
  ASSERT_TRUE(both);
  EXPECT_EQ(both->username, "user");
  EXPECT_EQ(both->password, "secret");
  EXPECT_EQ(both->host, "example.com");

  auto password_only = parse_url("https://:secret@example.com/");
  ASSERT_TRUE(password_only);
  EXPECT_TRUE(password_only->has_credentials());

  auto empty = parse_url("https://@example.com/");
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->has_credentials());
  EXPECT_EQ(empty->text(), "https://example.com/");
}

class UrlRejection : public testing::TestWithParam<const char*> {};

TEST_P(UrlRejection, IsNotAnAbsoluteUrl) { EXPECT_FALSE(parse_url(GetParam())) << GetParam(); }

INSTANTIATE_TEST_SUITE_P(Inputs, UrlRejection,
                         testing::Values("", "   ", "example.com/path", "hello world", "/signin", "://x", "1http://x",
                                         "ht tp://x", "https://", "https://exa mple.com/",
                                         "https://example.com:99999/", "https://example.com:8x/", "https://[zz]/",
                                         "https://a<b.com/", "https://%20.com/", "http://:80/"));

}  // namespace
}  // namespace moxlin::shell::core
