#include "checkout/checkout_commands.hpp"

#include <memory>

#include "checkout/checkout_record.hpp"
#include "checkout/checkout_request.hpp"
#include "checkout/checkout_window.hpp"

namespace moxlin::host::checkout {
namespace {

using shell::ArgType;

shell::CommandResult open_checkout(shell::CommandContext& ctx, const CheckoutSettings& settings) {
  auto request = checkout_request(ctx.call, settings);
  if (!request) return shell::fail(request.error());
  auto record = std::make_shared<CheckoutRecord>(request->id, request->project, request->kind);
  // The window loads the address as this host parsed and checked it, so the webview cannot read
  // the page's text as some other host.
  if (!open_checkout_window(ctx.app, record, settings.web_host, request->url.text()))
    return shell::fail("Could not open secure checkout");
  return shell::null_reply();
}

}  // namespace

shell::CommandSpec open_checkout_command(CheckoutSettings settings) {
  return {.name = "open_checkout",
          .mode = shell::Mode::Async,
          .args = {{"id", ArgType::Text}, {"project", ArgType::Text}, {"kind", ArgType::Text}, {"url", ArgType::Text}},
          .body = [settings = std::move(settings)](shell::CommandContext& ctx) {
            return open_checkout(ctx, settings);
          }};
}

}  // namespace moxlin::host::checkout
