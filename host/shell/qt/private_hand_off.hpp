#pragma once
// Handing an address that carries a secret (a sign-in's state token) to the user's browser so
// that no other user of the computer can read it. Every user can list every process's command
// line, so the address must not be on any: not on the opener's, and not on the browser's, which
// is where a desktop's launcher puts the address it opens (unless the browser takes it over
// D-Bus). The browser is handed a forwarding page instead, a file only this user can read, in a
// folder only this user can enter, which sends it on to the address; only the page's path is
// ever on a command line.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "moxlin/shell/services.hpp"

namespace moxlin::shell::qt {

// The page: it sends the browser on at once (no script needed), without a referrer, and shows a
// link for a browser that does not follow.
std::string forwarding_page(std::string_view address);

// The page written to a new file in `folder` (readable by this user alone); dropping the hand-off
// removes it. Its `uri()` is the file address to hand to the browser.
class ForwardingPage final : public PrivateHandOff {
 public:
  static Result<std::unique_ptr<ForwardingPage>> write(const std::filesystem::path& folder, std::string_view address);
  ~ForwardingPage() override;
  const std::filesystem::path& path() const { return path_; }
  std::string uri() const;

 private:
  explicit ForwardingPage(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// Opens `uri` with the desktop's default handler of https addresses through its application
// launcher (GIO): over the session bus when that browser is D-Bus activatable, otherwise by
// starting it with `uri` as its argument. Fails when there is no default browser or it could
// not be started.
Status open_with_default_browser(const std::string& uri);

}  // namespace moxlin::shell::qt
