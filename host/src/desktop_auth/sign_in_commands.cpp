#include "desktop_auth/sign_in_commands.hpp"

#include <string>
#include <utility>

#include "desktop_auth/pending.hpp"
#include "desktop_auth/return_listener.hpp"
#include "desktop_auth/state_token.hpp"
#include "lib/main_window.hpp"
#include "moxlin/shell/app.hpp"

namespace moxlin::host::desktop_auth {
namespace {

const std::string kMain(kMainWindowLabel);

// The address carries the state token, which is all another local user would need to answer the
// listener first, so it goes to the browser privately (never on a command line). Whether or not
// the browser starts, the sign-in goes on waiting, because the user can still paste the address
// into a browser.
std::unique_ptr<shell::PrivateHandOff> hand_to_browser(shell::AppHandle& app, const std::string& url) {
  auto handed = app.opener().open_privately(url);
  if (handed) return std::move(*handed);
  (void)app.emit_to(kMain, "desktop-sign-in-browser-error", shell::Json(nullptr));
  return nullptr;
}

std::string ending_error(const Ending& ending) {
  if (std::holds_alternative<Cancelled>(ending)) return "Sign-in cancelled";
  if (std::holds_alternative<TimedOut>(ending)) return "Sign-in timed out. Try again.";
  return "Sign-in return closed. Try again.";
}

shell::CommandResult browser_sign_in(shell::CommandContext& ctx, const SignInSettings& settings, WaitTimer& timer) {
  auto provider = shell::optional_text_arg(ctx.call, "provider");
  if (provider && !is_sign_in_provider(*provider)) return shell::fail("Invalid sign-in provider");
  auto origin = sign_in_web_origin(settings);
  if (!origin) return shell::fail(origin.error());
  auto token = make_state_token();
  // Without a random state token nothing could tell our return form from anyone else's.
  if (!token) return shell::fail("Could not start secure sign-in return");
  auto bound = ReturnListener::bind();
  if (!bound) return shell::fail(bound.error());
  auto& listener = **bound;

  auto ending = std::make_shared<SignInEnding>();
  auto& pending = ctx.app.state().get<Pending>();
  if (!pending.begin(*token, [ending] { ending->settle(Cancelled{}); }))
    return shell::fail("A sign-in is already waiting in your browser");
  // From here on the listener and the Pending record are ours to clean up, however it ends.
  const auto finish = [&] {
    listener.shutdown(kListenerShutdownAllowance);
    pending.clear(*token);
  };

  listener.start({.state_token = *token,
                  .origin = *origin,
                  .host = listener.address(),
                  .accept_loopback_http_link = settings.accept_local_debug_server,
                  .link_hosts = settings.link_hosts},
                 ending);
  auto url = sign_in_url(*origin, listener.address(), *token, provider);
  if (!url) {
    finish();
    return shell::fail(url.error());
  }
  (void)ctx.app.emit_to(kMain, "desktop-sign-in-url", shell::Json(*url));
  // Kept until the sign-in ends: the browser may read the address from it late.
  const auto hand_off = hand_to_browser(ctx.app, *url);

  const Ending outcome = timer.wait(*ending, kSignInWaitLimit);
  finish();
  const auto* form = std::get_if<ReturnForm>(&outcome);
  if (!form) return shell::fail(ending_error(outcome));
  show_main_window(ctx.app);
  return shell::Reply{shell::Json{{"uid", form->uid}, {"email", form->email}, {"link", form->link}}};
}

shell::CommandResult cancel_browser_sign_in(shell::CommandContext& ctx) {
  ctx.app.state().get<Pending>().cancel();
  return shell::null_reply();
}

}  // namespace

shell::CommandSpec browser_sign_in_command(SignInSettings settings, std::shared_ptr<WaitTimer> timer) {
  return {.name = "browser_sign_in",
          .mode = shell::Mode::Async,
          .args = {{"provider", shell::ArgType::Text, /*optional=*/true}},
          .body = [settings = std::move(settings), timer = std::move(timer)](shell::CommandContext& ctx) {
            return browser_sign_in(ctx, settings, *timer);
          }};
}

shell::CommandSpec cancel_browser_sign_in_command() {
  return {.name = "cancel_browser_sign_in", .mode = shell::Mode::Sync, .body = cancel_browser_sign_in};
}

}  // namespace moxlin::host::desktop_auth
