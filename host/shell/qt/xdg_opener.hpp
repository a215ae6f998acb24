#pragma once
// Hands addresses to the user's browser or the desktop's default handler, and opens the desktop's
// settings panels.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "moxlin/shell/services.hpp"

namespace moxlin::shell::qt {

class XdgOpener final : public UrlOpener {
 public:
  // `private_folder` makes (or finds) the folder for the pages that hand addresses over
  // privately; it is asked only when one is needed.
  explicit XdgOpener(std::function<Result<std::filesystem::path>()> private_folder)
      : private_folder_(std::move(private_folder)) {}

  // Answers as soon as a handler has started, never waiting for it to finish (a handler may run
  // the browser in the foreground for as long as it stays open). Web addresses go to the browsers
  // $BROWSER names first, as the long-standing convention asks; everything else, and web addresses
  // when none of those browsers starts or succeeds, to xdg-open. A handler that starts and then
  // fails passes the address on to the next one in the background; only a failure to start any
  // handler at all is reported.
  Status open(const std::string& url) override;
  // A forwarding page in the private folder (private_hand_off.hpp), opened with the default
  // browser through the desktop's launcher; without a default browser, with the browsers $BROWSER
  // names, then xdg-open. Only the page's path is ever on a command line.
  Result<std::unique_ptr<PrivateHandOff>> open_privately(const std::string& url) override;
  // "privacy", "camera", "microphone" or "notifications", in the desktop's settings program.
  Status open_settings_panel(const std::string& panel) override;

 private:
  std::function<Result<std::filesystem::path>()> private_folder_;
};

// The commands $BROWSER names for `url`, in order: each entry of the colon-separated list, split
// at blanks, with "%s" replaced by the address, or the address appended when there is no "%s".
std::vector<std::vector<std::string>> browser_commands(std::string_view browser_variable, const std::string& url);

}  // namespace moxlin::shell::qt
