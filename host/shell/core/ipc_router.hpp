#pragma once
// The portable half of the IPC bridge: parses the page's frames, applies the access rule, validates
// arguments against the command table, runs sync bodies in place and async ones on the worker pool,
// and writes replies, events and channel messages in the wire format of host/shell/README.md.
// Backends only move frames between a webview's socket and this router.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "moxlin/shell/app.hpp"
#include "moxlin/shell/ipc.hpp"

namespace moxlin::shell::core {

// One authenticated page connection. The backend knows which window and origin it belongs to.
class Connection {
 public:
  virtual ~Connection() = default;
  virtual const std::string& window_label() const = 0;
  virtual const std::string& origin() const = 0;  // the socket handshake's Origin header
  // Thread-safe; after the page went away they return false and do nothing.
  virtual bool send_text(std::string frame) = 0;
  // The text frame `header` and then `body` as one binary frame, back to back: no frame sent by
  // another thread may come between them, since the page pairs a body with the header before it.
  virtual bool send_raw(std::string header, Bytes body) = 0;
};

struct RouterConfig {
  AssetOrigin origin;
  std::function<bool(const std::string& label)> may_use_bridge;
  CommandTable host_commands;   // the host's own table
  CommandTable shell_commands;  // "plugin:<name>|<command>" entries allowed to bridge windows
};

class IpcRouter {
 public:
  IpcRouter(AppHandle& app, RouterConfig config);
  ~IpcRouter();
  IpcRouter(const IpcRouter&) = delete;
  IpcRouter& operator=(const IpcRouter&) = delete;

  // Frames from a page. Call on the event-loop thread (sync commands run in place). Binary frames
  // carry the raw body a text frame announced, in order; any other binary frame is ignored.
  void on_text(const std::shared_ptr<Connection>& from, std::string_view frame);
  void on_binary(const std::shared_ptr<Connection>& from, std::span<const std::uint8_t> frame);
  // The page's socket closed: a body still arriving is cut off. Event-loop thread.
  void on_closed(const Connection& from);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Wire helpers shared by the router and the backends' event emission.
std::string event_frame(std::string_view event, const Json& payload);
// The shell's own argument and not-found errors.
std::string missing_argument_error(std::string_view command, std::string_view key);
std::string malformed_argument_error(std::string_view command, std::string_view key);
std::string unknown_command_error(std::string_view command);

}  // namespace moxlin::shell::core
