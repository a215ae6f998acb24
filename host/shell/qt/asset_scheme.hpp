#pragma once
// The asset origin: the custom scheme every webview loads the embedded web application from,
// answered from memory by the asset table.
#include <QWebEngineUrlSchemeHandler>

#include <string>

#include "moxlin/shell/app.hpp"

namespace moxlin::shell::qt {

// Declares the scheme to the webview engine. Must run before the Qt application object exists.
void register_asset_scheme(const std::string& scheme);

class AssetSchemeHandler final : public QWebEngineUrlSchemeHandler {
 public:
  AssetSchemeHandler(const AssetTable& assets, CspConfig csp, QObject* parent = nullptr);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

  // Where workers import the fetch shim from, before the asset table is consulted.
  static constexpr const char* kFetchShimPath = "/__shell/fetch-shim.js";

 private:
  const AssetTable& assets_;
  CspConfig csp_;
};

}  // namespace moxlin::shell::qt
