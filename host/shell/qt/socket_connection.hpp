#pragma once
// One accepted page socket, as the IPC router sees it.
#include <QPointer>
#include <QWebSocket>

#include <atomic>
#include <string>

#include "core/ipc_router.hpp"
#include "moxlin/shell/runtime.hpp"

namespace moxlin::shell::qt {

class SocketConnection final : public core::Connection {
 public:
  // Made on the GUI thread, which owns `socket`.
  SocketConnection(QWebSocket* socket, std::string window_label, std::string origin, Runtime& runtime);

  const std::string& window_label() const override { return window_label_; }
  const std::string& origin() const override { return origin_; }
  // From any thread: written in place on the GUI thread, queued to it from elsewhere (frames
  // queued by one thread keep their order).
  bool send_text(std::string frame) override;
  bool send_raw(std::string header, Bytes body) override;

  // The socket went away; later sends report false.
  void mark_closed() { open_ = false; }
  bool is_open() const { return open_; }

 private:
  template <class Write>
  bool deliver(Write write);

  QPointer<QWebSocket> socket_;
  std::string window_label_;
  std::string origin_;
  Runtime& runtime_;
  std::atomic<bool> open_{true};
};

}  // namespace moxlin::shell::qt
