#include "lib/navigation_policy.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "lib/built_host_fixture.hpp"

namespace moxlin::host {
namespace {

using shell::PermissionAnswer;
using test_support::HostCommands;
using shell::PermissionKind;

const shell::AssetOrigin kOrigin{};

struct NavigationCase {
  const char* destination;
  NavigationVerdict verdict;
  friend std::ostream& operator<<(std::ostream& out, const NavigationCase& c) { return out << c.destination; }
};

class Navigation : public testing::TestWithParam<NavigationCase> {};

TEST_P(Navigation, FollowsOwnPagesAndSendsWebAndMailLinksOut) {
  EXPECT_EQ(judge_navigation(GetParam().destination, kOrigin), GetParam().verdict) << GetParam().destination;
}

constexpr auto Allow = NavigationVerdict::Allow;
constexpr auto Out = NavigationVerdict::OpenExternally;
constexpr auto Deny = NavigationVerdict::Deny;

INSTANTIATE_TEST_SUITE_P(
    Destinations, Navigation,
    testing::Values(NavigationCase{"app://localhost/signin", Allow}, NavigationCase{"app://localhost/", Allow},
                    NavigationCase{"blob:app://localhost/6b1c", Allow},
                    // Not the application on this platform: any local user's server on port 80.
                    NavigationCase{"http://app.localhost/p/x", Out}, NavigationCase{"http://APP.localhost:80/", Out},
                    NavigationCase{"blob:http://app.localhost/6b1c", Deny},
                    NavigationCase{"app://localhost", Deny}, NavigationCase{"app://localhost.evil/", Deny},
                    NavigationCase{"APP://localhost/signin", Deny},
                    NavigationCase{"http://app.localhost.evil.com/", Out}, NavigationCase{"http://app.localhost:8080/", Out},
                    NavigationCase{"https://app.localhost/", Out}, NavigationCase{"https://example.com/a?b=c", Out},
                    NavigationCase{"HTTPS://example.com/", Out}, NavigationCase{"mailto:team@example.com", Out},
                    NavigationCase{"javascript:alert(1)", Deny}, NavigationCase{"file:///etc/passwd", Deny},
                    NavigationCase{"otherapp://join/123", Deny}, NavigationCase{"blob:https://example.com/6b1c", Deny},
                    NavigationCase{"data:text/html,hi", Deny}, NavigationCase{"not a url", Deny}, NavigationCase{"", Deny}));

struct PermissionCase {
  std::optional<std::string> page;
  PermissionKind kind;
  PermissionAnswer answer;
};

// Judged by the origin of the frame that asks: the application's own frames only.
TEST(Permission, GrantsMicrophoneAndCameraToOwnFramesOnly) {
  const PermissionCase cases[] = {
      {std::nullopt, PermissionKind::Microphone, PermissionAnswer::Deny},
      {"not a url", PermissionKind::Camera, PermissionAnswer::Deny},
      {"", PermissionKind::Camera, PermissionAnswer::Deny},
      {"app://localhost", PermissionKind::Microphone, PermissionAnswer::Grant},
      {"app://localhost/", PermissionKind::Camera, PermissionAnswer::Grant},
      {"http://app.localhost", PermissionKind::Camera, PermissionAnswer::Default},
      {"app://localhost", PermissionKind::Geolocation, PermissionAnswer::Default},
      {"app://localhost", PermissionKind::Notifications, PermissionAnswer::Default},
      {"app://localhost", PermissionKind::ScreenCapture, PermissionAnswer::Default},
      // A frame of another site inside the application's page asks as that site.
      {"https://example.com", PermissionKind::Microphone, PermissionAnswer::Default},
      {"https://example.com/", PermissionKind::Camera, PermissionAnswer::Default},
      {"app://localhost.evil", PermissionKind::Camera, PermissionAnswer::Default},
      {"http://app.localhost:8080/", PermissionKind::Camera, PermissionAnswer::Default},
  };
  for (const auto& c : cases)
    EXPECT_EQ(judge_permission(c.page, c.kind, kOrigin), c.answer) << c.page.value_or("<absent>") << " kind "
                                                                     << int(c.kind);
}

TEST(Navigation, TheHttpFormIsTheApplicationsOnlyWhereTheWebviewServesIt) {
  const shell::AssetOrigin served_there{.scheme = "app", .http_form_is_ours = true};
  for (const char* address : {"http://app.localhost/p/x", "http://APP.localhost:80/", "blob:http://app.localhost/6b1c"}) {
    EXPECT_EQ(judge_navigation(address, served_there), Allow) << address;
    EXPECT_NE(judge_navigation(address, kOrigin), Allow) << address;
  }
  EXPECT_EQ(judge_permission("http://app.localhost", PermissionKind::Camera, served_there), PermissionAnswer::Grant);
  EXPECT_EQ(judge_navigation("http://app.localhost:8080/", served_there), Out);
}

TEST_F(HostCommands, NavigationHandsTheBrowserAndMailProgramNeitherCredentialsNorAttachments) {
  const auto& policy = app->fake_window("main")->options.navigation_policy;
  EXPECT_FALSE(policy("https://user:secret@example.com/account?x=1"));
  EXPECT_FALSE(policy("mailto:help@example.com?attach=/etc/passwd&body=hi"));
  wait_until_idle();
  EXPECT_EQ(app->opener_fake.opened,
            (std::vector<std::string>{"https://example.com/account?x=1", "mailto:help@example.com?body=hi"}));
}

TEST(NavigationPolicy, DeniesExternalLinksEvenBeforeAnApplicationIsBound) {
  // An unbound opener opens nothing; the decision itself must not depend on it.
  auto policy = navigation_policy(kOrigin, std::make_shared<BackgroundOpener>());
  EXPECT_TRUE(policy("app://localhost/signin"));
  EXPECT_FALSE(policy("https://example.com/"));
  EXPECT_FALSE(policy("otherapp://x"));
}

}  // namespace
}  // namespace moxlin::host
