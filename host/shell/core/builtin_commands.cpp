/*
 * Builds the table of commands the shell answers itself. Window commands look up the calling
 * window by the label on the call, run one Window operation on it, and turn its Status or Result
 * into a reply. That reply is null on success, or a fixed sentence for the page while the
 * backend's reason is logged. Commands with arguments check their JSON before touching the window,
 * and the app commands read one string field of the application's information on each call.
 */
#include "core/builtin_commands.hpp"

#include <cmath>
#include <limits>

#include "core/ipc_router.hpp"
#include "moxlin/shell/app.hpp"
#include "moxlin/shell/log.hpp"

namespace moxlin::shell::core {
namespace {

using WindowAction = std::function<Result<Json>(Window&)>;

// Runs `action` on the calling window. The page sees `failure`, a sentence of ours; the backend's
// own reason goes to the log.
CommandResult on_calling_window(CommandContext& ctx, std::string_view failure, const WindowAction& action) {
  const auto window = ctx.app.window(ctx.call.window_label);
  // The label may name a window that has closed since the call was sent; the page then gets this
  // sentence, not the action's failure sentence.
  if (!window) return fail("The calling window is no longer open.");
  auto value = action(*window);
  if (!value) {
    log::warn("shell", std::string(failure) + " " + value.error());
    return fail(std::string(failure));
  }
  return Reply{std::move(*value)};
}

// Turns a Status into the reply value: JSON null on success, the Status's error otherwise, so
// commands that return nothing share one shape.
Result<Json> done(const Status& status) {
  if (!status) return std::unexpected(status.error());
  return Json(nullptr);
}

// Binds a no-argument Window member function under "plugin:window|" + name; the failure sentence
// is moved into the lambda, so each command owns its copy.
CommandSpec window_command(std::string name, std::string failure, Status (Window::*operation)()) {
  return {.name = "plugin:window|" + name,
          .body = [failure = std::move(failure), operation](CommandContext& ctx) {
            return on_calling_window(ctx, failure, [operation](Window& w) { return done((w.*operation)()); });
          }};
}

// {count: integer or null}; absent or null clears the badge.
CommandResult set_badge_count(CommandContext& ctx) {
  std::optional<std::int64_t> count;
  const auto it = ctx.call.args.find("count");
  if (it != ctx.call.args.end() && !it->is_null()) {
    // Only integers pass, and an unsigned one must fit int64. 9223372036854775808 (2^63) is
    // refused, -3 and 5 pass unchanged, and a float such as 2.5 is malformed.
    const bool fits = it->is_number_integer() &&
                      !(it->is_number_unsigned() && it->get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max());
    if (!fits) return fail(malformed_argument_error(ctx.call.command, "count"));
    count = it->get<std::int64_t>();
  }
  return on_calling_window(ctx, "Could not set the badge count.",
                           [count](Window& w) { return done(w.set_badge_count(count)); });
}

CommandResult is_focused(CommandContext& ctx) {
  return on_calling_window(ctx, "Could not read whether the window has focus.", [](Window& w) -> Result<Json> {
    auto focused = w.is_focused();
    if (!focused) return std::unexpected(focused.error());
    return Json(*focused);
  });
}

// Answers from the call alone, without looking the window up.
CommandResult window_label(CommandContext& ctx) { return Reply{Json(ctx.call.window_label)}; }

// {value: number}: the zoom factor, greater than zero.
CommandResult set_webview_zoom(CommandContext& ctx) {
  const auto it = ctx.call.args.find("value");
  if (it == ctx.call.args.end() || it->is_null()) return fail(missing_argument_error(ctx.call.command, "value"));
  // A NaN fails the > 0 test and an infinity fails isfinite, so only finite positive factors such
  // as 0.5 or 1.25 pass; 0 and -1 are malformed.
  if (!it->is_number() || !(it->get<double>() > 0) || !std::isfinite(it->get<double>())) {
    return fail(malformed_argument_error(ctx.call.command, "value"));
  }
  const double factor = it->get<double>();
  return on_calling_window(ctx, "Could not change the zoom.", [factor](Window& w) { return done(w.set_zoom(factor)); });
}

CommandSpec app_info_command(std::string name, std::string AppInfo::*field) {
  return {.name = "plugin:app|" + name,
          .body = [field](CommandContext& ctx) -> CommandResult { return Reply{Json(ctx.app.info().*field)}; }};
}

}  // namespace

CommandTable builtin_commands() {
  return {
      window_command("show", "Could not show the window.", &Window::show),
      window_command("unminimize", "Could not unminimize the window.", &Window::unminimize),
      window_command("set_focus", "Could not focus the window.", &Window::set_focus),
      window_command("close", "Could not close the window.", &Window::close),
      window_command("start_dragging", "Could not start dragging the window.", &Window::start_dragging),
      {.name = "plugin:window|set_badge_count", .body = set_badge_count},
      {.name = "plugin:window|is_focused", .body = is_focused},
      {.name = "plugin:window|label", .body = window_label},
      {.name = "plugin:webview|set_webview_zoom", .body = set_webview_zoom},
      app_info_command("version", &AppInfo::version),
      app_info_command("name", &AppInfo::product_name),
  };
}

}  // namespace moxlin::shell::core
