/*
 * Maps a Qt WebEngine feature request to the permission kinds it needs, and folds the answers for
 * those kinds into one. For example, an audio-plus-video capture asks for both microphone and
 * camera.
 */
#include "permission_mapping.hpp"

#include <algorithm>

namespace moxlin::shell::qt {

std::vector<PermissionKind> permission_kinds(QWebEnginePage::Feature feature) {
  switch (feature) {
    case QWebEnginePage::MediaAudioCapture:
      return {PermissionKind::Microphone};
    case QWebEnginePage::MediaVideoCapture:
      return {PermissionKind::Camera};
    case QWebEnginePage::MediaAudioVideoCapture:
      return {PermissionKind::Microphone, PermissionKind::Camera};
    case QWebEnginePage::Geolocation:
      return {PermissionKind::Geolocation};
    case QWebEnginePage::Notifications:
      return {PermissionKind::Notifications};
    case QWebEnginePage::DesktopVideoCapture:
    case QWebEnginePage::DesktopAudioVideoCapture:
      return {PermissionKind::ScreenCapture};
    // Any feature without a matching kind, including ones not listed here, becomes Other.
    default:
      return {PermissionKind::Other};
  }
}

// A deny for any kind denies all. Two grants give a grant, while a grant with a default stays
// Default, and no answers at all also give Default.
PermissionAnswer combined_answer(std::span<const PermissionAnswer> answers) {
  if (answers.empty()) return PermissionAnswer::Default;
  if (std::ranges::find(answers, PermissionAnswer::Deny) != answers.end()) return PermissionAnswer::Deny;
  if (std::ranges::all_of(answers, [](PermissionAnswer a) { return a == PermissionAnswer::Grant; })) {
    return PermissionAnswer::Grant;
  }
  return PermissionAnswer::Default;
}

}  // namespace moxlin::shell::qt
