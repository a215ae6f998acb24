#pragma once
// The one webview profile every window shares: persistent storage (IndexedDB, local storage and
// cookies survive restarts) in the user's data directory, and the asset scheme's handler.
#include <QWebEngineProfile>

#include <memory>
#include <string>

#include "moxlin/shell/services.hpp"

class QWebEngineUrlSchemeHandler;

namespace moxlin::shell::qt {

std::unique_ptr<QWebEngineProfile> make_webview_profile(const Dirs& dirs, const std::string& asset_scheme,
                                                        QWebEngineUrlSchemeHandler* asset_handler);

}  // namespace moxlin::shell::qt
