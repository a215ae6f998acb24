/*
 * Turns a page's call request into a call window. The three ids are validated, the label is built
 * from account and meeting, and the relative meeting address carries join and the three flags as
 * query text. The options take size and chrome from the compact or full geometry and add the
 * policies every window shares.
 */
#include "lib/call_window.hpp"

#include "core/uuid.hpp"
#include "lib/identifiers.hpp"
#include "lib/main_window.hpp"

namespace moxlin::host {
namespace {

// Spelled out so the address query carries the literal words true and false.
const char* flag_text(bool value) { return value ? "true" : "false"; }

}  // namespace

// Any one bad id fails the whole destination with the same message, which does not say which id
// was wrong.
shell::Status validate_call_destination(const CallDestination& destination) {
  if (!is_project_id(destination.project) || !shell::core::is_uuid(destination.meeting) ||
      !shell::core::is_uuid(destination.account))
    return shell::fail("Invalid call destination");
  return {};
}

std::string call_window_label(const CallDestination& destination) {
  // The texts are inserted as the page sent them: the page finds its window again by the same ids.
  return std::string(kCallWindowPrefix) + destination.account + "-" + destination.meeting;
}

std::string call_window_address(const CallDestination& destination) {
  // With project P, meeting M, account A, mic on and the rest off, the address is
  // p/P/meetings/M?join=1&account=A&mic=true&cam=false&compact=false.
  return "p/" + destination.project + "/meetings/" + destination.meeting + "?join=1&account=" + destination.account +
         "&mic=" + flag_text(destination.mic) + "&cam=" + flag_text(destination.cam) +
         "&compact=" + flag_text(destination.compact);
}

shell::WindowOptions call_window_options(const CallDestination& destination, const shell::AssetOrigin& origin,
                                         std::shared_ptr<BackgroundOpener> opener) {
  const CallGeometry& geometry = call_geometry(destination.compact);
  shell::WindowOptions options{
      .label = call_window_label(destination),
      .url = call_window_address(destination),
      .title = kCallWindowTitle,
      .inner_size = geometry.inner_size,
      .min_inner_size = geometry.min_inner_size,
      .decorations = geometry.decorations,
      .always_on_top = geometry.always_on_top,
  };
  apply_window_policies(options, origin, std::move(opener));
  return options;
}

}  // namespace moxlin::host
