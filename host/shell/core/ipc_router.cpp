#include "core/ipc_router.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_map>
#include <utility>

#include "core/argument_check.hpp"
#include "core/page_channel.hpp"
#include "core/wire_format.hpp"
#include "moxlin/shell/log.hpp"

namespace moxlin::shell::core {
namespace {

template <class... Parts>
std::string concat(const Parts&... parts) {
  std::string out;
  (out.append(std::string_view(parts)), ...);
  return out;
}

// A call id is only trusted when it is an integer; anything else means the frame cannot be
// answered, so it is dropped.
std::optional<Json> call_id(const Json& message) {
  if (!message.is_object()) return std::nullopt;
  const auto it = message.find("id");
  if (it == message.end() || !it->is_number_integer()) return std::nullopt;
  return *it;
}

std::string lower_case(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The call after the frame was read, kept alive for an async body.
struct PendingCall {
  Invocation call;
  DecodedChannels channels;
};

CommandResult run_body(const CommandBody& body, AppHandle& app, PendingCall& pending) {
  // A throwing body is a bug in that command; the page still gets an answer and the process lives.
  try {
    CommandContext context{app, pending.call, pending.channels};
    return body(context);
  } catch (const std::exception& error) {
    log::write(log::Level::Error, "shell", concat("Command ", pending.call.command, " threw: ", error.what()));
  } catch (...) {
    log::write(log::Level::Error, "shell", concat("Command ", pending.call.command, " threw"));
  }
  return fail(concat("Command ", pending.call.command, " failed unexpectedly."));
}

void send_reply(Connection& page, const Json& id, const CommandResult& result) {
  if (!result) {
    page.send_text(wire::error_frame(id, result.error()));
    return;
  }
  if (const auto* bytes = std::get_if<Bytes>(&*result)) {
    page.send_binary(wire::binary_frame(Json{{"id", id}}, *bytes));
  } else {
    page.send_text(wire::ok_frame(id, std::get<Json>(*result)));
  }
}

Result<Json> read_args(const Json& message, std::string_view command) {
  const auto it = message.find("args");
  if (it == message.end() || it->is_null()) return Json::object();
  if (!it->is_object()) return fail(concat("Command ", command, " received arguments that are not an object."));
  return *it;
}

Result<std::map<std::string, std::string>> read_headers(const Json& header, std::string_view command) {
  std::map<std::string, std::string> headers;
  const auto it = header.find("headers");
  if (it == header.end() || it->is_null()) return headers;
  if (!it->is_object()) return fail(malformed_argument_error(command, "headers"));
  for (const auto& [name, value] : it->items()) {
    if (!value.is_string()) return fail(malformed_argument_error(command, "headers"));
    headers[lower_case(name)] = value.get<std::string>();
  }
  return headers;
}

}  // namespace

struct IpcRouter::Impl {
  AppHandle& app;
  RouterConfig config;
  std::unordered_map<std::string, const CommandSpec*> commands;

  Impl(AppHandle& a, RouterConfig c) : app(a), config(std::move(c)) {
    // The host's own table is searched first, so its names win over a plugin's.
    for (const auto& command : config.host_commands) commands.emplace(command.name, &command);
    for (const auto& command : config.shell_commands) commands.emplace(command.name, &command);
  }

  bool allowed(const Connection& page) const {
    if (!config.may_use_bridge || !config.may_use_bridge(page.window_label())) return false;
    return config.origin.is_ours(page.origin());
  }

  const CommandSpec* find(const std::string& name) const {
    const auto it = commands.find(name);
    return it == commands.end() ? nullptr : it->second;
  }

  // `body` is set for binary frames, which is also how a raw-body call must arrive.
  void dispatch(const std::shared_ptr<Connection>& page, const Json& id, const Json& message,
                std::optional<std::span<const std::uint8_t>> body) {
    const auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string()) {
      page->send_text(wire::error_frame(id, "The call did not name a command."));
      return;
    }
    const CommandSpec* command = find(cmd->get<std::string>());
    if (!command) {
      page->send_text(wire::error_frame(id, unknown_command_error(cmd->get<std::string>())));
      return;
    }
    auto pending = prepare(*command, page, message, body);
    if (!pending) {
      page->send_text(wire::error_frame(id, pending.error()));
      return;
    }
    run(*command, page, id, std::move(*pending));
  }

  // Everything the body will see, checked against the table before it may run.
  static Result<std::shared_ptr<PendingCall>> prepare(const CommandSpec& command, const std::shared_ptr<Connection>& page,
                                                      const Json& message,
                                                      std::optional<std::span<const std::uint8_t>> body) {
    if (command.raw_body && !body) return fail(missing_argument_error(command.name, "body"));
    if (!command.raw_body && body) return fail(concat("Command ", command.name, " does not take a raw byte body."));

    auto pending = std::make_shared<PendingCall>();
    Invocation& call = pending->call;
    call.command = command.name;
    call.window_label = page->window_label();
    call.origin = page->origin();
    if (body) {
      auto headers = read_headers(message, command.name);
      if (!headers) return std::unexpected(headers.error());
      call.headers = std::move(*headers);
      call.body = Bytes(body->begin(), body->end());
    } else {
      auto args = read_args(message, command.name);
      if (!args) return std::unexpected(args.error());
      call.args = std::move(*args);
    }
    auto channels = check_arguments(command, call.args, [&page](std::uint32_t id) { return make_page_channel(page, id); });
    if (!channels) return std::unexpected(channels.error());
    pending->channels = std::move(*channels);
    return pending;
  }

  void run(const CommandSpec& command, const std::shared_ptr<Connection>& page, const Json& id,
           std::shared_ptr<PendingCall> pending) {
    auto task = [&app = app, page, id, body = command.body, pending = std::move(pending)] {
      send_reply(*page, id, run_body(body, app, *pending));
    };
    if (command.mode == Mode::Async) {
      app.runtime().spawn(std::move(task));
    } else {
      task();
    }
  }
};

IpcRouter::IpcRouter(AppHandle& app, RouterConfig config) : impl_(std::make_unique<Impl>(app, std::move(config))) {}
IpcRouter::~IpcRouter() = default;

void IpcRouter::on_text(const std::shared_ptr<Connection>& from, std::string_view frame) {
  if (!impl_->allowed(*from)) return;
  const Json message = Json::parse(frame, nullptr, false);
  const auto id = call_id(message);
  if (!id) return;
  impl_->dispatch(from, *id, message, std::nullopt);
}

void IpcRouter::on_binary(const std::shared_ptr<Connection>& from, std::span<const std::uint8_t> frame) {
  if (!impl_->allowed(*from)) return;
  const auto split = wire::split_binary_frame(frame);
  if (!split) return;
  const auto id = call_id(split->header);
  if (!id) return;
  impl_->dispatch(from, *id, split->header, split->bytes);
}

std::string event_frame(std::string_view event, const Json& payload) {
  return wire::dump(Json{{"event", std::string(event)}, {"payload", payload}});
}

std::string missing_argument_error(std::string_view command, std::string_view key) {
  return concat("Command ", command, " is missing the argument ", key, ".");
}

std::string malformed_argument_error(std::string_view command, std::string_view key) {
  return concat("Command ", command, " received a malformed argument ", key, ".");
}

std::string unknown_command_error(std::string_view command) { return concat("Command ", command, " was not found."); }

}  // namespace moxlin::shell::core
