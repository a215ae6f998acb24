/*
 * Tests the registry's rule for what counts as a link, and how delivery updates the current links
 * and the notification. Each test builds its own registry. A null notify callback is accepted, and
 * delivering with notify false never calls the callback.
 */
#include "core/deep_link_registry.hpp"

#include <gtest/gtest.h>

namespace moxlin::shell::core {
namespace {

TEST(DeepLinkRegistryTest, OnlyAbsoluteUrlsOfAConfiguredSchemeAreLinks) {
  struct Case {
    std::string arg;
    bool link;
  };
  // A link needs an absolute URL whose scheme is exactly a configured one after lowercasing:
  // "moxlinx" and "https" are other schemes, and a leading blank or a bad host or port makes the
  // argument text.
  const std::vector<Case> cases = {
      {"moxlin://open/p/1a2b3c4d/chat?message=1#x", true},
      {"MOXLIN://open/files", true},  // schemes compare case-insensitively
      {"moxlin:open", true},
      {"moxlin:///no-host", true},
      {"moxlin://open:8080/x", true},
      {"moxlin://user:pw@open/x", true},
      {"moxlin://[::1]/x", true},
      {"moxlin", false},
      {"", false},
      {"--minimized", false},
      {"/home/user/moxlin://open", false},
      {"C:\\Users\\me\\file.txt", false},
      {"https://moxlin.example/open", false},
      {"moxlinx://open", false},
      {"1moxlin://open", false},
      {" moxlin://open", false},
      {"moxlin://bad host/", false},
      {"moxlin://open:99999/", false},
      {"moxlin://open:8o/", false},
      {"moxlin://user@/x", false},
      {"moxlin://[zz]/", false},
      {"moxlin://%zz/", true},  // a "%" in the host of another scheme needs no hex digits
  };
  DeepLinkRegistry registry({"moxlin"}, nullptr);
  for (const auto& c : cases) {
    // Each argument is delivered alone, so a link gives exactly one result and anything else gives
    // none.
    EXPECT_EQ(registry.deliver({c.arg}, false).size(), c.link ? 1u : 0u) << '"' << c.arg << '"';
  }
}

TEST(DeepLinkRegistryTest, DeliveryKeepsArgumentOrderAndNotifiesOnlyWhenAsked) {
  std::vector<std::vector<std::string>> notified;
  DeepLinkRegistry registry({"Moxlin"}, [&](const std::vector<std::string>& links) { notified.push_back(links); });
  EXPECT_FALSE(registry.current().has_value());

  const std::vector<std::string> links = {"moxlin://open/b", "moxlin://open/a"};
  // The path and "--flag" are dropped, and the two links come back in argument order, b before a.
  EXPECT_EQ(registry.deliver({"/usr/bin/x", links[0], "--flag", links[1]}, false), links);
  EXPECT_EQ(registry.current(), links);
  EXPECT_TRUE(notified.empty());

  registry.deliver({"moxlin://open/c"}, true);
  EXPECT_EQ(registry.current(), std::vector<std::string>{"moxlin://open/c"});
  EXPECT_EQ(notified, std::vector<std::vector<std::string>>{{"moxlin://open/c"}});
}

TEST(DeepLinkRegistryTest, DeliveryWithoutLinksKeepsTheCurrentOnesSilently) {
  int notifications = 0;
  DeepLinkRegistry registry({"moxlin"}, [&](const auto&) { ++notifications; });
  registry.deliver({"moxlin://open/x"}, false);
  // No link among the arguments leaves current() as it was and sends nothing, even with notify
  // true.
  EXPECT_TRUE(registry.deliver({"/tmp/file.txt"}, true).empty());
  EXPECT_EQ(registry.current(), std::vector<std::string>{"moxlin://open/x"});
  EXPECT_EQ(notifications, 0);
}

TEST(DeepLinkRegistryTest, SchemesCanBeSetAfterConstruction) {
  DeepLinkRegistry registry({}, nullptr);
  EXPECT_TRUE(registry.deliver({"moxlin://open"}, false).empty());
  registry.set_schemes({"moxlin"});
  EXPECT_EQ(registry.deliver({"moxlin://open"}, false).size(), 1u);
}

}  // namespace
}  // namespace moxlin::shell::core
