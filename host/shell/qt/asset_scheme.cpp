#include "asset_scheme.hpp"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "core/asset_server.hpp"

namespace moxlin::shell::qt {
namespace {

// The only host of the asset origin ("app://localhost").
constexpr const char* kAssetHost = "localhost";

void reply_with(QWebEngineUrlRequestJob* job, const QByteArray& content_type, const std::string& body) {
  // The job owns the buffer, so it lives exactly as long as the engine reads it.
  auto* buffer = new QBuffer(job);
  buffer->setData(body.data(), static_cast<qsizetype>(body.size()));
  buffer->open(QIODevice::ReadOnly);
  job->reply(content_type, buffer);
}

}  // namespace

void register_asset_scheme(const std::string& scheme) {
  QWebEngineUrlScheme asset(QByteArray::fromStdString(scheme));
  asset.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Not LocalScheme: with it every http(s) request of the page fails and WebSocket handshakes
  // carry the Origin "null", which the IPC server must refuse.
  asset.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(asset);
}

AssetSchemeHandler::AssetSchemeHandler(const AssetTable& assets, CspConfig csp, AssetOrigin origin, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), assets_(assets), csp_(std::move(csp)), origin_(std::move(origin)) {}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  // The initiator is the requesting page's origin ("null" for an opaque one), and empty only
  // for the host's own loads.
  const QUrl initiator = job->initiator();
  const bool from_our_pages = initiator.isEmpty() || origin_.is_ours(initiator.toString().toStdString());
  if (url.host() != QLatin1String(kAssetHost) || !from_our_pages) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  const std::string path = url.path(QUrl::FullyDecoded).toStdString();
  if (path == kFetchShimPath) {
    reply_with(job, "text/javascript", std::string(assets_.fetch_shim_script));
    return;
  }
  auto served = core::serve_asset(assets_, path, csp_, core::random_nonce);
  if (!served) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // This engine's scheme handlers cannot set response headers, so HTML documents carry their
  // policy as the first element of <head> instead.
  std::string body = served->content_security_policy
                         ? core::with_policy_meta(std::move(served->body), *served->content_security_policy)
                         : std::move(served->body);
  reply_with(job, QByteArray::fromStdString(served->content_type), body);
}

}  // namespace moxlin::shell::qt
