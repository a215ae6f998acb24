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
  std::shared_ptr<RawBody> body;  // the writable side of call.body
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

void send_reply(Connection& page, const Json& id, CommandResult result) {
  if (!result) {
    page.send_text(wire::error_frame(id, result.error()));
    return;
  }
  if (auto* bytes = std::get_if<Bytes>(&*result)) {
    const std::size_t size = bytes->size();
    page.send_raw(wire::raw_header(Json{{"id", id}}, size), std::move(*bytes));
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

// A raw body whose bytes are still arriving on a page's connection. A sync command waits for
// it here (`when_whole`); an async one already runs and reads the body as it fills.
struct Inbound {
  std::shared_ptr<RawBody> body;
  std::size_t missing = 0;
  std::function<void()> when_whole;
  std::function<void()> when_cut;
};

struct IpcRouter::Impl {
  AppHandle& app;
  RouterConfig config;
  std::unordered_map<std::string, const CommandSpec*> commands;
  // At most one body arrives at a time per connection: its frames follow its header directly.
  // Event-loop thread only.
  std::unordered_map<const Connection*, Inbound> inbound;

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

  void dispatch(const std::shared_ptr<Connection>& page, const Json& id, const Json& message) {
    const auto body = wire::announced_body(message);
    if (!body) {
      page->send_text(wire::error_frame(id, body.error()));
      return;
    }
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
    auto pending = prepare(*command, page, message, *body);
    if (!pending) {
      // A refused call's body frames find no inbound body and are dropped.
      page->send_text(wire::error_frame(id, pending.error()));
      return;
    }
    run(*command, page, id, std::move(*pending));
  }

  // Everything the body will see, checked against the table before it may run.
  static Result<std::shared_ptr<PendingCall>> prepare(const CommandSpec& command, const std::shared_ptr<Connection>& page,
                                                      const Json& message, std::optional<std::size_t> body_size) {
    const bool json_in_place_of_body = command.raw_body && command.json_body_allowed && !body_size;
    if (command.raw_body && !body_size && !json_in_place_of_body) return fail(missing_argument_error(command.name, "body"));
    if (!command.raw_body && body_size) return fail(concat("Command ", command.name, " does not take a raw byte body."));

    auto pending = std::make_shared<PendingCall>();
    Invocation& call = pending->call;
    call.command = command.name;
    call.window_label = page->window_label();
    call.origin = page->origin();
    if (command.raw_body) {
      auto headers = read_headers(message, command.name);
      if (!headers) return std::unexpected(headers.error());
      call.headers = std::move(*headers);
    }
    if (body_size) {
      pending->body = std::make_shared<RawBody>(*body_size);
      call.body = pending->body;
    } else if (json_in_place_of_body) {
      // Passed on as sent, whatever JSON it is: the command decides what it may stand for.
      call.args = message.value("args", Json());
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
    const auto body = pending->body;
    auto task = [&app = app, page, id, run = command.body, pending = std::move(pending)] {
      send_reply(*page, id, run_body(run, app, *pending));
    };
    const bool body_to_come = body && !body->whole();
    if (command.mode == Mode::Async) {
      // Started at once: an async body may read its raw body while it arrives.
      if (body_to_come) inbound[page.get()] = Inbound{.body = body, .missing = body->size()};
      app.runtime().spawn(std::move(task));
    } else if (body_to_come) {
      inbound[page.get()] = Inbound{.body = body,
                                    .missing = body->size(),
                                    .when_whole = std::move(task),
                                    .when_cut = [page, id, name = command.name] {
                                      page->send_text(wire::error_frame(id, cut_off_error(name)));
                                    }};
    } else {
      task();
    }
  }

  void receive_body(const Connection& page, std::span<const std::uint8_t> frame) {
    const auto it = inbound.find(&page);
    if (it == inbound.end()) return;
    Inbound& arriving = it->second;
    arriving.missing -= arriving.body->append(frame);
    if (arriving.missing > 0) return;
    // Out of the table before the command runs, whatever the command does.
    auto whole = std::move(arriving.when_whole);
    inbound.erase(it);
    if (whole) whole();
  }

  void cut_off(const Connection& page) {
    const auto it = inbound.find(&page);
    if (it == inbound.end()) return;
    Inbound cut = std::move(it->second);
    inbound.erase(it);
    cut.body->cut_off();
    if (cut.when_cut) cut.when_cut();
  }

  static std::string cut_off_error(std::string_view command) {
    return concat("The raw body of ", command, " was cut off before it was whole.");
  }
};

IpcRouter::IpcRouter(AppHandle& app, RouterConfig config) : impl_(std::make_unique<Impl>(app, std::move(config))) {}
IpcRouter::~IpcRouter() = default;

void IpcRouter::on_text(const std::shared_ptr<Connection>& from, std::string_view frame) {
  if (!impl_->allowed(*from)) return;
  // A body is followed by nothing but its own frames; a text frame before its end breaks it off.
  impl_->cut_off(*from);
  const Json message = Json::parse(frame, nullptr, false);
  const auto id = call_id(message);
  if (!id) return;
  impl_->dispatch(from, *id, message);
}

void IpcRouter::on_binary(const std::shared_ptr<Connection>& from, std::span<const std::uint8_t> frame) {
  if (!impl_->allowed(*from)) return;
  impl_->receive_body(*from, frame);
}

void IpcRouter::on_closed(const Connection& from) { impl_->cut_off(from); }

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
