#pragma once
// The IPC bridge as the host sees it: a call arrives with a command name and either a JSON
// argument object or a raw byte body with headers; the command answers JSON, raw bytes or a
// plain sentence. Channels carry ordered message streams back to the calling page.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "moxlin/shell/raw_body.hpp"
#include "moxlin/shell/result.hpp"

namespace moxlin::shell {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

class AppHandle;

// One call from a page. `origin` is the page origin as the transport saw it; `window_label`
// names the calling window (the transport's token identifies the webview and so the window).
struct Invocation {
  std::string command;
  Json args = Json::object();
  // The raw-byte body (upload pieces); null for a JSON call. An async command may start before
  // it is whole; a sync one runs only once it is.
  std::shared_ptr<const RawBody> body;
  std::map<std::string, std::string> headers;   // names in lower case
  std::string window_label;
  std::string origin;
};

// A reply delivered to the page: JSON (null, flag, object, list...) or raw bytes (an ArrayBuffer).
using Reply = std::variant<Json, Bytes>;
using CommandResult = Result<Reply>;

// An ordered stream of messages to the page that passed the channel as an argument. Messages
// carry an index so the page delivers them in order; `close` sends the final end marker.
// Safe to use from any thread; sending after the page went away is a silent no-op that reports
// false so a producer can stop.
class Channel {
 public:
  virtual ~Channel() = default;
  virtual bool send(const Json& message) = 0;
  virtual bool send(Bytes message) = 0;
  virtual void close() = 0;
  virtual std::uint32_t id() const = 0;
};

enum class ArgType { Text, Flag, U32, Channel };

struct ArgSpec {
  std::string key;  // camel case, as the page sends it
  ArgType type;
  bool optional = false;
};

enum class Mode { Sync, Async };

// What a command body receives: the call, the application, and its decoded channels.
struct CommandContext {
  AppHandle& app;
  const Invocation& call;
  // Channel arguments, by key, already turned into senders by the dispatcher.
  std::map<std::string, std::shared_ptr<Channel>> channels;
};

using CommandBody = std::function<CommandResult(CommandContext&)>;

// One entry of the command table. The dispatcher checks `args` in order before the body runs:
// the first missing or wrongly typed key rejects the call with the shell's argument error.
struct CommandSpec {
  std::string name;
  Mode mode = Mode::Sync;
  std::vector<ArgSpec> args;
  bool raw_body = false;  // the call carries raw bytes + headers instead of an argument object
  // A raw-body command that may also be called with JSON (`args` as sent, any JSON value, and
  // headers); the body then decides what that JSON may be.
  bool json_body_allowed = false;
  CommandBody body;
};

using CommandTable = std::vector<CommandSpec>;

// Helpers for bodies, after the dispatcher validated the keys.
inline const std::string& text_arg(const Invocation& c, const char* key) { return c.args.at(key).get_ref<const std::string&>(); }
inline bool flag_arg(const Invocation& c, const char* key) { return c.args.at(key).get<bool>(); }
inline std::optional<std::string> optional_text_arg(const Invocation& c, const char* key) {
  auto it = c.args.find(key);
  if (it == c.args.end() || it->is_null()) return std::nullopt;
  return it->get<std::string>();
}
inline std::optional<bool> optional_flag_arg(const Invocation& c, const char* key) {
  auto it = c.args.find(key);
  if (it == c.args.end() || it->is_null()) return std::nullopt;
  return it->get<bool>();
}

inline CommandResult null_reply() { return Reply{Json(nullptr)}; }

}  // namespace moxlin::shell
