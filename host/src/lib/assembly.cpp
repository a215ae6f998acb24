/*
 * Builds the host as two halves returned together. The builder holds the plugins, managed state,
 * setup, window-event handler and command table. The context holds identity, assets, allowed
 * identity-provider hosts, bridge access and main-window options. One BackgroundOpener is held by
 * the main window's policies through the context and handed to the setup routine. The capture
 * registry is both managed state and input to the window-event handler, so a window's events can
 * stop the captures it started.
 */
#include "lib/assembly.hpp"

#include <moxlin/build_config.hpp>

#include "desktop_auth/pending.hpp"
#include "lib/command_table.hpp"
#include "lib/main_window.hpp"
#include "lib/setup.hpp"
#include "lib/window_events.hpp"
#include "screen_capture/captures.hpp"

namespace moxlin::host {
namespace {

namespace config = build_config;

shell::Builder make_builder(std::shared_ptr<BackgroundOpener> opener) {
  auto captures = std::make_shared<screen_capture::Captures>();
  shell::Builder builder;
  // Single instance first: a second process hands over its arguments and ends before anything else starts.
  builder.plugin(shell::single_instance_plugin(
      [](shell::AppHandle& app, const std::vector<std::string>&, const std::string&) { show_main_window(app); }));
  builder.plugin(shell::deep_link_plugin({kDeepLinkScheme}));
  builder.plugin(shell::notification_plugin());
  builder.plugin(shell::process_plugin());
  // Redirect following uses the same build flag that accepts loopback HTTP.
  builder.plugin(shell::updater_plugin({.endpoint = config::kUpdaterEndpoint,
                                        .public_key = config::kUpdaterPublicKey,
                                        .follow_http_redirects = config::kAcceptLoopbackHttp}));
  // Managed so the sign-in state can be fetched from the application state, as the tests do.
  builder.manage(std::make_shared<desktop_auth::Pending>());
  builder.manage(captures);
  builder.setup([opener](shell::AppHandle& app) { return run_setup(app, opener); });
  builder.on_window_event(window_event_handler(captures));
  builder.commands(host_commands());
  return builder;
}

shell::Context make_context(const shell::AssetTable* assets, std::shared_ptr<BackgroundOpener> opener) {
  shell::Context context{
      .info = {.product_name = config::kProductName, .version = config::kVersion, .identifier = config::kIdentifier},
      .origin = {.scheme = config::kAssetScheme},
      .assets = assets,
      .csp = {.identity_provider_hosts = {config::kIdentityProviderHost1, config::kIdentityProviderHost2}},
      .may_use_bridge = [](const std::string& label) { return may_use_bridge(label); },
  };
  // Set after the initializer because main_window_options needs the origin filled in just above.
  context.main_window = main_window_options(context.origin, std::move(opener));
  return context;
}

}  // namespace

Assembly assemble(const shell::AssetTable* assets) {
  // One opener for every window policy; the setup sequence binds it to the application.
  auto opener = std::make_shared<BackgroundOpener>();
  return {make_builder(opener), make_context(assets, opener)};
}

}  // namespace moxlin::host
