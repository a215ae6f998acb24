// The notification plugin: permission queries, sending, and the click event to the pages.
#include "core/ipc_router.hpp"
#include "moxlin/shell/app.hpp"

namespace moxlin::shell {
namespace {

// title, body and extra are always present; id and sound appear only when set, so the pages see
// missing keys rather than null.
Json to_json(const Notification& n) {
  Json payload{{"title", n.title}, {"body", n.body}, {"extra", n.extra}};
  if (n.id) payload["id"] = *n.id;
  if (n.sound) payload["sound"] = *n.sound;
  return payload;
}

// `id` and `extra` have types the command table cannot state, so they are checked here.
Result<Notification> notification_from(const Invocation& call) {
  // title and body are declared as Text in the command table and sound as optional Text, so they
  // are read here without further checks.
  Notification n{.title = text_arg(call, "title"), .body = text_arg(call, "body"), .sound = optional_text_arg(call, "sound")};
  // An explicit null is treated the same as an absent key.
  if (const auto id = call.args.find("id"); id != call.args.end() && !id->is_null()) {
    if (!id->is_number_integer()) return fail(core::malformed_argument_error(call.command, "id"));
    n.id = id->get<std::int64_t>();
  }
  if (const auto extra = call.args.find("extra"); extra != call.args.end() && !extra->is_null()) {
    if (!extra->is_object()) return fail(core::malformed_argument_error(call.command, "extra"));
    n.extra = *extra;
  }
  return n;
}

// Errors from parsing or from the notifier pass through unchanged; success replies with null.
CommandResult notify(CommandContext& ctx) {
  auto notification = notification_from(ctx.call);
  if (!notification) return std::unexpected(notification.error());
  auto sent = ctx.app.notifier().send(*notification);
  if (!sent) return std::unexpected(sent.error());
  return null_reply();
}

class NotificationPlugin final : public Plugin {
 public:
  std::string name() const override { return "notification"; }

  Status initialize(AppHandle& app) override {
    app.notifier().on_action([&app](const Notification& n) { app.emit("notification://action", to_json(n)); });
    return {};
  }

  CommandTable commands() override {
    return {
        {.name = "plugin:notification|is_permission_granted",
         .body = [](CommandContext& ctx) -> CommandResult { return Reply{Json(ctx.app.notifier().permission_granted())}; }},
        // The desktop has no prompt to show: the answer is the current permission.
        {.name = "plugin:notification|request_permission",
         .body = [](CommandContext& ctx) -> CommandResult {
           // Unlike is_permission_granted, which replies with a bool, this replies with the string
           // "granted" or "denied".
           return Reply{Json(ctx.app.notifier().permission_granted() ? "granted" : "denied")};
         }},
        {.name = "plugin:notification|notify",
         .args = {{"title", ArgType::Text}, {"body", ArgType::Text}, {"sound", ArgType::Text, true}},
         .body = notify},
    };
  }
};

}  // namespace

// Each call returns a new plugin instance.
std::unique_ptr<Plugin> notification_plugin() { return std::make_unique<NotificationPlugin>(); }

}  // namespace moxlin::shell
