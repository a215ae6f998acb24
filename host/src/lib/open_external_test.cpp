#include "lib/open_external.hpp"

#include <gtest/gtest.h>

#include "lib/built_host_fixture.hpp"

namespace moxlin::host {
namespace {

using test_support::HostCommands;

TEST(ExternalLinkTarget, AcceptsOnlyWebAndMailAddressesWithoutCredentials) {
  const std::pair<const char*, const char*> refused[] = {
      {"javascript:alert(1)", "This link cannot be opened"},
      {"JavaScript:alert(1)", "This link cannot be opened"},
      {"file:///etc/passwd", "This link cannot be opened"},
      {"moxlin://open/p/1", "This link cannot be opened"},
      {"otherapp:join?id=5", "This link cannot be opened"},
      {"ftp://example.com/file", "This link cannot be opened"},
      {"https://user:pass@example.com/", "This link cannot be opened"},
      {"https://user@example.com/", "This link cannot be opened"},
      {"https://:pass@example.com/", "This link cannot be opened"},
      {"example.com/docs", "Invalid link"},
      {"not a link", "Invalid link"},
      {"https://", "Invalid link"},
      {"", "Invalid link"},
  };
  for (auto [url, error] : refused) {
    auto target = external_link_target(url);
    ASSERT_FALSE(target) << url;
    EXPECT_EQ(target.error(), error) << url;
  }
}

TEST_F(HostCommands, OpenExternalHandsTheNormalisedAddressToTheOpener) {
  const std::pair<const char*, const char*> cases[] = {
      {"HTTPS://Docs.Example.com/guide/setup?step=2&lang=en#top", "https://docs.example.com/guide/setup?step=2&lang=en#top"},
      {"http://example.com", "http://example.com/"},
      {"mailto:team@example.com?subject=Hello", "mailto:team@example.com?subject=Hello"},
      // Mail programs attach the files these name; a link must not send the user's files away.
      {"mailto:team@example.com?attach=/etc/passwd&subject=Hi&Attachment=%2Fhome%2Fa%2F.ssh%2Fid_rsa&att%61ch=x",
       "mailto:team@example.com?subject=Hi"},
      {"mailto:team@example.com?attach=/etc/passwd", "mailto:team@example.com"},
      {"https://example.com/files?attach=report.pdf", "https://example.com/files?attach=report.pdf"},
  };
  std::vector<std::string> expected;
  for (auto [url, opened] : cases) {
    auto reply = app->invoke("main", "open_external", {{"url", url}});
    ASSERT_TRUE(reply.ok) << url << ": " << reply.error;
    EXPECT_TRUE(reply.value.is_null());
    expected.push_back(opened);
  }
  EXPECT_EQ(app->opener_fake.opened, expected);
}

TEST_F(HostCommands, OpenExternalRefusalOpensNothing) {
  for (const char* url : {"file:///etc/passwd", "https://user:pass@example.com/", "no url"}) {
    auto reply = app->invoke("call-a-b", "open_external", {{"url", url}});
    ASSERT_TRUE(reply.answered) << url;
    EXPECT_FALSE(reply.ok) << url;
  }
  EXPECT_TRUE(app->opener_fake.opened.empty());
}

TEST_F(HostCommands, OpenExternalReportsAnOpenerThatFailed) {
  app->opener_fake.fail = true;
  auto reply = app->invoke("main", "open_external", {{"url", "https://example.com/"}});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, "Could not open link");
}

}  // namespace
}  // namespace moxlin::host
