/*
 * Checks the two mappings in permission_mapping.hpp against fixed tables: how the policy's answers
 * for each kind combine, and which shell kinds each webview feature request expands to.
 */
#include "permission_mapping.hpp"

#include <gtest/gtest.h>

namespace moxlin::shell::qt {
namespace {

using A = PermissionAnswer;

TEST(PermissionMapping, CombinesTheAnswersForEveryKindOfARequest) {
  struct Case {
    std::vector<A> answers;
    A expected;
  };
  // Each case lists the per-kind answers in request order; the last case shows that a request with
  // no kinds leaves the decision to the webview rather than granting it.
  const std::vector<Case> cases{
      {{A::Grant}, A::Grant},
      {{A::Grant, A::Grant}, A::Grant},
      {{A::Grant, A::Default}, A::Default},
      {{A::Grant, A::Deny}, A::Deny},
      {{A::Default, A::Deny}, A::Deny},
      {{A::Default}, A::Default},
      {{}, A::Default},
  };
  for (const auto& c : cases) EXPECT_EQ(combined_answer(c.answers), c.expected);
}

TEST(PermissionMapping, AsksAboutMicrophoneAndCameraWhenAPageWantsBoth) {
  // A combined audio-and-video request yields both kinds, microphone first; a feature without a
  // kind of its own falls to Other.
  EXPECT_EQ(permission_kinds(QWebEnginePage::MediaAudioVideoCapture),
            (std::vector{PermissionKind::Microphone, PermissionKind::Camera}));
  EXPECT_EQ(permission_kinds(QWebEnginePage::MediaAudioCapture), std::vector{PermissionKind::Microphone});
  EXPECT_EQ(permission_kinds(QWebEnginePage::Geolocation), std::vector{PermissionKind::Geolocation});
  EXPECT_EQ(permission_kinds(QWebEnginePage::DesktopVideoCapture), std::vector{PermissionKind::ScreenCapture});
  EXPECT_EQ(permission_kinds(QWebEnginePage::MouseLock), std::vector{PermissionKind::Other});
}

}  // namespace
}  // namespace moxlin::shell::qt
