#pragma once
// Hands addresses to the user's browser or the desktop's default handler, and opens the desktop's
// settings panels.
#include <string>
#include <string_view>
#include <vector>

#include "moxlin/shell/services.hpp"

namespace moxlin::shell::qt {

class XdgOpener final : public UrlOpener {
 public:
  // Blocking: waits for the handler's verdict (callers run it on the blocking pool). Web addresses
  // go to the browsers $BROWSER names first, as the long-standing convention asks; everything
  // else, and web addresses when $BROWSER is unset or none of its browsers starts, to xdg-open.
  Status open(const std::string& url) override;
  // "privacy", "camera", "microphone" or "notifications", in the desktop's settings program.
  Status open_settings_panel(const std::string& panel) override;
};

// The commands $BROWSER names for `url`, in order: each entry of the colon-separated list, split
// at blanks, with "%s" replaced by the address, or the address appended when there is no "%s".
std::vector<std::vector<std::string>> browser_commands(std::string_view browser_variable, const std::string& url);

}  // namespace moxlin::shell::qt
