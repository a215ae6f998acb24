#include "webview_profile.hpp"

#include <QWebEngineSettings>
#include <QWebEngineUrlSchemeHandler>

namespace moxlin::shell::qt {

std::unique_ptr<QWebEngineProfile> make_webview_profile(const Dirs& dirs, const std::string& asset_scheme,
                                                        QWebEngineUrlSchemeHandler* asset_handler) {
  // A named profile is a persistent one; an unnamed one would keep everything in memory.
  auto profile = std::make_unique<QWebEngineProfile>(QStringLiteral("moxlin"));
  profile->setPersistentStoragePath(QString::fromStdString((dirs.data_dir() / "webview").string()));
  profile->setCachePath(QString::fromStdString((dirs.cache_dir() / "webview").string()));
  profile->installUrlSchemeHandler(QByteArray::fromStdString(asset_scheme), asset_handler);
  // Set explicitly: left at its default the engine reports false yet still keeps audio suspended
  // until a gesture, and calls must be able to ring.
  profile->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  return profile;
}

}  // namespace moxlin::shell::qt
