#include "lib/call_window_commands.hpp"

#include <array>
#include <memory>

#include "lib/call_window.hpp"
#include "lib/main_window.hpp"

namespace moxlin::host {
namespace {

using shell::ArgType;
using shell::CommandContext;
using shell::CommandResult;

CallDestination destination_of(const shell::Invocation& call) {
  return {.project = shell::text_arg(call, "project"),
          .meeting = shell::text_arg(call, "meeting"),
          .account = shell::text_arg(call, "account"),
          .mic = shell::flag_arg(call, "mic"),
          .cam = shell::flag_arg(call, "cam"),
          .compact = shell::optional_flag_arg(call, "compact").value_or(false)};
}

CommandResult open_call_window(CommandContext& ctx) {
  const CallDestination destination = destination_of(ctx.call);
  if (auto valid = validate_call_destination(destination); !valid) return shell::fail(valid.error());
  if (auto existing = ctx.app.window(call_window_label(destination))) {
    // Brought forward as it is: reloading or resizing would drop the user out of a live call.
    // Each failure is ignored; the window is still there.
    (void)existing->show();
    (void)existing->set_focus();
    return shell::null_reply();
  }
  auto options = call_window_options(destination, ctx.app.asset_origin(), std::make_shared<BackgroundOpener>(ctx.app));
  if (!ctx.app.create_window(options)) return shell::fail("Could not open the call window");
  return shell::null_reply();
}

// One window operation of a mode switch and the sentence the page gets when it fails.
struct CompactStep {
  const char* error;
  shell::Status (*apply)(shell::Window&, const CallGeometry&);
};

// In this order: the minimum size has to drop before the window shrinks to compact size, or the
// shrink would be held at the full mode's minimum.
constexpr std::array<CompactStep, 4> kCompactSteps{{
    {"Could not change call frame",
     [](shell::Window& w, const CallGeometry& g) { return w.set_decorations(g.decorations); }},
    {"Could not change minimum call size",
     [](shell::Window& w, const CallGeometry& g) { return w.set_min_inner_size(g.min_inner_size); }},
    {"Could not change call window",
     [](shell::Window& w, const CallGeometry& g) { return w.set_always_on_top(g.always_on_top); }},
    {"Could not resize call window",
     [](shell::Window& w, const CallGeometry& g) { return w.set_inner_size(g.inner_size); }},
}};

CommandResult set_call_compact(CommandContext& ctx) {
  const std::string& label = ctx.call.window_label;
  if (!label.starts_with(kCallWindowPrefix)) return shell::fail("Not a call window");
  const CallGeometry& target = call_geometry(shell::flag_arg(ctx.call, "compact"));
  const auto window = ctx.app.window(label);
  // Steps already applied stay applied: the page learns which one failed and can retry.
  for (const auto& step : kCompactSteps) {
    if (!window || !step.apply(*window, target)) return shell::fail(step.error);
  }
  return shell::null_reply();
}

}  // namespace

shell::CommandSpec open_call_window_command() {
  return {.name = "open_call_window",
          .mode = shell::Mode::Sync,
          .args = {{"project", ArgType::Text},
                   {"meeting", ArgType::Text},
                   {"account", ArgType::Text},
                   {"mic", ArgType::Flag},
                   {"cam", ArgType::Flag},
                   {"compact", ArgType::Flag, /*optional=*/true}},
          .body = open_call_window};
}

shell::CommandSpec set_call_compact_command() {
  return {.name = "set_call_compact",
          .mode = shell::Mode::Sync,
          .args = {{"compact", ArgType::Flag}},
          .body = set_call_compact};
}

}  // namespace moxlin::host
