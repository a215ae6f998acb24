#pragma once
// The asset origin: the custom scheme every webview loads the embedded web application from,
// answered from memory by the asset table.
#include <QWebEngineUrlSchemeHandler>

#include <string>

#include "moxlin/shell/app.hpp"

namespace moxlin::shell::qt {

// Declares the scheme to the webview engine. Must run before the Qt application object exists.
void register_asset_scheme(const std::string& scheme);

// Answers only requests its own pages make (or that the host makes, which carry no initiator):
// a page of another site may not frame the application or read its files.
class AssetSchemeHandler final : public QWebEngineUrlSchemeHandler {
 public:
  AssetSchemeHandler(const AssetTable& assets, CspConfig csp, AssetOrigin origin, QObject* parent = nullptr);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

  // Where workers import the fetch shim from, before the asset table is consulted.
  static constexpr const char* kFetchShimPath = "/__shell/fetch-shim.js";

 private:
  const AssetTable& assets_;
  CspConfig csp_;
  AssetOrigin origin_;
};

}  // namespace moxlin::shell::qt
