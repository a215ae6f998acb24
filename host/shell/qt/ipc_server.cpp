/*
 * Runs the loopback WebSocket end of the bridge. Tokens are issued per window label. Each incoming
 * socket is matched by its token query item and its Origin header. A refused socket is closed with
 * a policy-violation code. An accepted one is wrapped in a SocketConnection whose frames go to the
 * handlers. One mutex guards the token and connection lists; broadcast and send_to work on copies
 * taken under it.
 */
#include "ipc_server.hpp"

#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>

#include "bridge_script.hpp"

namespace moxlin::shell::qt {
namespace {

// A refused socket that does not answer our close frame is cut off after this long.
constexpr int kRefusedSocketGraceMs = 2000;

// Compares without an early exit, so the time taken says nothing about how much of a guess matched.
bool same_token(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  // Every byte pair is XORed into one accumulator, so a single differing byte anywhere leaves it
  // nonzero.
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace

IpcServer::IpcServer(Runtime& runtime, AssetOrigin origin, Handlers handlers)
    : runtime_(runtime),
      origin_(std::move(origin)),
      handlers_(std::move(handlers)),
      server_(QStringLiteral("moxlin-ipc"), QWebSocketServer::NonSecureMode) {
  // Several sockets may be pending by the time the signal is handled, so the queue is drained in a
  // loop.
  QObject::connect(&server_, &QWebSocketServer::newConnection, &server_, [this] {
    while (server_.hasPendingConnections()) accept(server_.nextPendingConnection());
  });
}

IpcServer::~IpcServer() {
  std::lock_guard lock(mutex_);
  // Handlers can keep connections alive past the server, so each is marked closed before server_
  // and its sockets go.
  for (const auto& connection : connections_) connection->mark_closed();
}

Status IpcServer::listen() {
  // Port 0 lets the system choose a free port; port() reports it once listening succeeded.
  if (!server_.listen(QHostAddress::LocalHost, 0)) {
    return fail("The IPC server could not listen on the loopback interface: " + server_.errorString().toStdString());
  }
  return {};
}

std::uint16_t IpcServer::port() const { return server_.serverPort(); }

std::string IpcServer::issue_token(const std::string& label) {
  std::string token = new_ipc_token();
  std::lock_guard lock(mutex_);
  // A label may appear many times: each webview of one window gets its own token.
  tokens_.emplace_back(token, label);
  return token;
}

void IpcServer::revoke_token(const std::string& token) {
  std::lock_guard lock(mutex_);
  // Removes every entry with this token; sockets already accepted with it stay connected.
  std::erase_if(tokens_, [&](const auto& entry) { return entry.first == token; });
}

bool IpcServer::origin_allowed(const QString& origin) const {
  return origin_.is_ours(origin.toStdString());
}

std::optional<std::string> IpcServer::label_for(const QWebSocket& socket) const {
  // A missing token query item gives an empty string, which is compared like any other offer.
  const std::string offered = QUrlQuery(socket.requestUrl()).queryItemValue(QStringLiteral("token")).toStdString();
  std::optional<std::string> label;
  std::lock_guard lock(mutex_);
  // The loop visits every token even after a match, so its running time does not depend on where
  // the match sits; the last match wins.
  for (const auto& [token, owner] : tokens_) {
    if (same_token(token, offered)) label = owner;
  }
  return label;
}

void IpcServer::refuse(QWebSocket* socket) {
  // The handshake is already answered when the server hands the socket over, so the refusal is a
  // close with "policy violation", before any frame of the page is read.
  QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
  // The timer uses the socket as its context, so it is dropped if the socket is deleted after a
  // prompt close.
  QTimer::singleShot(kRefusedSocketGraceMs, socket, [socket] { socket->abort(); });
  socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
}

void IpcServer::accept(QWebSocket* socket) {
  const auto label = label_for(*socket);
  // Both checks must pass: the right token from a foreign or opaque origin is refused.
  if (!label || !origin_allowed(socket->origin())) {
    refuse(socket);
    return;
  }
  // Set before the event loop reads the socket's first frame.
  socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
  socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
  // The connection keeps the label and origin it was admitted with, which handlers read back as
  // window_label() and origin().
  auto connection = std::make_shared<SocketConnection>(socket, *label, socket->origin().toStdString(), runtime_);
  {
    std::lock_guard lock(mutex_);
    connections_.push_back(connection);
  }
  // Each slot uses the socket as its context, so it stops firing once the socket is deleted. The
  // captured shared pointer keeps the connection alive until then.
  QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [this, connection](const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // The view points into the temporary UTF-8 copy, so it is valid only during the handler call.
    if (handlers_.on_text) handlers_.on_text(connection, std::string_view(utf8.constData(), utf8.size()));
  });
  QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket, [this, connection](const QByteArray& data) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.constData());
    if (handlers_.on_binary) handlers_.on_binary(connection, std::span(bytes, static_cast<std::size_t>(data.size())));
  });
  // A raw pointer is enough here, since it only identifies which entry forget drops; a shared
  // capture is not needed for that.
  QObject::connect(socket, &QWebSocket::disconnected, socket, [this, socket, raw = connection.get()] {
    if (handlers_.on_closed) handlers_.on_closed(*raw);
    // forget marks the connection closed and drops the server's reference before the socket is
    // deleted.
    forget(raw);
    socket->deleteLater();
  });
}

void IpcServer::forget(const SocketConnection* connection) {
  std::lock_guard lock(mutex_);
  std::erase_if(connections_, [&](const auto& held) {
    if (held.get() != connection) return false;
    held->mark_closed();
    return true;
  });
}

// Matching connections are copied under the lock, so sending happens without holding it; a null
// label selects every connection.
std::vector<std::shared_ptr<SocketConnection>> IpcServer::open_connections(const std::string* label) {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<SocketConnection>> out;
  for (const auto& connection : connections_) {
    if (!label || connection->window_label() == *label) out.push_back(connection);
  }
  return out;
}

void IpcServer::broadcast(const std::string& frame) {
  for (const auto& connection : open_connections(nullptr)) connection->send_text(frame);
}

void IpcServer::send_to(const std::string& label, const std::string& frame) {
  for (const auto& connection : open_connections(&label)) connection->send_text(frame);
}

}  // namespace moxlin::shell::qt
