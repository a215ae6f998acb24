#include "lib/open_external.hpp"

#include "lib/external_address.hpp"

#include "core/url.hpp"
#include "moxlin/shell/app.hpp"

namespace moxlin::host {
namespace {

bool opens_externally(const shell::core::Url& url) {
  bool allowed_scheme = url.scheme == "http" || url.scheme == "https" || url.scheme == "mailto";
  // Credentials before the host are a classic way to disguise where a link really goes.
  return allowed_scheme && !url.has_credentials();
}

shell::CommandResult open_external(shell::CommandContext& ctx) {
  auto target = external_link_target(shell::text_arg(ctx.call, "url"));
  if (!target) return shell::fail(target.error());
  // The opener answers once a handler has started, so this never holds the event loop while a
  // browser runs.
  if (!ctx.app.opener().open(*target)) return shell::fail("Could not open link");
  return shell::null_reply();
}

}  // namespace

shell::Result<std::string> external_link_target(std::string_view text) {
  auto url = shell::core::parse_url(text);
  if (!url) return shell::fail("Invalid link");
  if (!opens_externally(*url)) return shell::fail("This link cannot be opened");
  return external_address(std::move(*url));
}

shell::CommandSpec open_external_command() {
  return {.name = "open_external",
          .mode = shell::Mode::Sync,
          .args = {{"url", shell::ArgType::Text}},
          .body = open_external};
}

}  // namespace moxlin::host
