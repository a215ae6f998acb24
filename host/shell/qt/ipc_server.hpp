#pragma once
// The host's end of the IPC bridge: one loopback WebSocket server; every webview of a bridge
// window connects with its own token, which names its window. Nothing else gets through.
#include <QWebSocketServer>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "moxlin/shell/app.hpp"
#include "socket_connection.hpp"

namespace moxlin::shell::qt {

class IpcServer {
 public:
  // Frames of accepted sockets, delivered on the GUI thread.
  struct Handlers {
    std::function<void(const std::shared_ptr<core::Connection>&, std::string_view)> on_text;
    std::function<void(const std::shared_ptr<core::Connection>&, std::span<const std::uint8_t>)> on_binary;
    std::function<void(const core::Connection&)> on_closed;
  };

  // Large enough for upload pieces and raw results with room to spare.
  static constexpr quint64 kMaxMessageBytes = 256ULL * 1024 * 1024;

  IpcServer(Runtime& runtime, AssetOrigin origin, Handlers handlers);
  ~IpcServer();
  IpcServer(const IpcServer&) = delete;
  IpcServer& operator=(const IpcServer&) = delete;

  // Listens on 127.0.0.1, on a port the system chooses.
  Status listen();
  std::uint16_t port() const;

  // A fresh token for one webview of the window `label`, valid until revoked.
  std::string issue_token(const std::string& label);
  void revoke_token(const std::string& token);

  // From any thread.
  void broadcast(const std::string& frame);
  void send_to(const std::string& label, const std::string& frame);

 private:
  void accept(QWebSocket* socket);
  void refuse(QWebSocket* socket);
  std::optional<std::string> label_for(const QWebSocket& socket) const;
  bool origin_allowed(const QString& origin) const;
  std::vector<std::shared_ptr<SocketConnection>> open_connections(const std::string* label);
  void forget(const SocketConnection* connection);

  Runtime& runtime_;
  AssetOrigin origin_;
  Handlers handlers_;
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> tokens_;  // token, window label
  std::vector<std::shared_ptr<SocketConnection>> connections_;
  // Last, so it goes first: its sockets are its children and report their end to the members above.
  QWebSocketServer server_;
};

}  // namespace moxlin::shell::qt
