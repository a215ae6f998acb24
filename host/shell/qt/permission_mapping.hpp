#pragma once
// How the webview engine's permission requests map onto the shell's permission kinds, and how the
// policy's answers for a request that covers several kinds combine.
#include <QWebEnginePage>

#include <span>
#include <vector>

#include "moxlin/shell/window.hpp"

namespace moxlin::shell::qt {

std::vector<PermissionKind> permission_kinds(QWebEnginePage::Feature feature);

// Grant only when every kind is granted; any deny denies; otherwise the webview decides.
PermissionAnswer combined_answer(std::span<const PermissionAnswer> answers);

}  // namespace moxlin::shell::qt
