#include "socket_connection.hpp"

namespace moxlin::shell::qt {

SocketConnection::SocketConnection(QWebSocket* socket, std::string window_label, std::string origin, Runtime& runtime)
    : socket_(socket), window_label_(std::move(window_label)), origin_(std::move(origin)), runtime_(runtime) {}

template <class Write>
bool SocketConnection::deliver(Write write) {
  if (!open_) return false;
  if (runtime_.on_event_loop()) {
    if (!socket_) return false;
    write(*socket_);
    return true;
  }
  // The QPointer is read on the GUI thread only, where the socket is deleted.
  runtime_.post([socket = socket_, write = std::move(write)]() mutable {
    if (socket) write(*socket);
  });
  return true;
}

bool SocketConnection::send_text(std::string frame) {
  return deliver([frame = std::move(frame)](QWebSocket& socket) {
    socket.sendTextMessage(QString::fromUtf8(frame.data(), static_cast<qsizetype>(frame.size())));
  });
}

bool SocketConnection::send_raw(std::string header, Bytes body) {
  return deliver([header = std::move(header), body = std::move(body)](QWebSocket& socket) {
    socket.sendTextMessage(QString::fromUtf8(header.data(), static_cast<qsizetype>(header.size())));
    // Qt writes the message into the socket's own buffer before sendBinaryMessage returns, so the
    // body is lent to it rather than copied into a QByteArray of its own first.
    socket.sendBinaryMessage(QByteArray::fromRawData(reinterpret_cast<const char*>(body.data()), static_cast<qsizetype>(body.size())));
  });
}

}  // namespace moxlin::shell::qt
