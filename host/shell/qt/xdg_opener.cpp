#include "xdg_opener.hpp"

#include "private_hand_off.hpp"

#include "core/ascii_case.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <thread>

extern char** environ;

namespace moxlin::shell::qt {
namespace {

using Handler = std::vector<std::string>;

constexpr std::array kSettingsPanels{"privacy", "camera", "microphone", "notifications"};

// Starts `argv` without waiting for it. Empty when the program cannot be started at all.
std::optional<pid_t> start(Handler argv) {
  std::vector<char*> pointers;
  for (auto& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv.front().c_str(), nullptr, nullptr, pointers.data(), environ) != 0) return std::nullopt;
  return pid;
}

// Starts the first handler from `at` on that can start; `at` moves past it.
std::optional<pid_t> start_first(const std::vector<Handler>& handlers, std::size_t& at) {
  while (at < handlers.size()) {
    if (auto pid = start(handlers[at++])) return pid;
  }
  return std::nullopt;
}

// Waits for a started handler on a thread of its own, so that it never lingers as a zombie. A
// handler that ends with a failure hands the address to the next one, as the convention for
// browser lists asks; the caller heard long before that the address was on its way.
void follow(pid_t pid, std::vector<Handler> handlers, std::size_t next) {
  std::thread([pid, handlers = std::move(handlers), next]() mutable {
    for (std::optional<pid_t> running = pid; running; running = start_first(handlers, next)) {
      int status = 0;
      while (waitpid(*running, &status, 0) < 0 && errno == EINTR) {
      }
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    }
  }).detach();
}

bool is_web_address(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos) return false;
  const std::string scheme = core::ascii_lower(url.substr(0, colon));
  return scheme == "http" || scheme == "https";
}

}  // namespace

std::vector<std::vector<std::string>> browser_commands(std::string_view browser_variable, const std::string& url) {
  std::vector<std::vector<std::string>> commands;
  std::size_t start = 0;
  while (start <= browser_variable.size()) {
    const auto end = std::min(browser_variable.find(':', start), browser_variable.size());
    std::istringstream words{std::string(browser_variable.substr(start, end - start))};
    std::vector<std::string> argv;
    bool placed = false;
    for (std::string word; words >> word;) {
      for (auto at = word.find("%s"); at != std::string::npos; at = word.find("%s", at + url.size())) {
        word.replace(at, 2, url);
        placed = true;
      }
      argv.push_back(word);
    }
    if (!argv.empty()) {
      if (!placed) argv.push_back(url);
      commands.push_back(std::move(argv));
    }
    start = end + 1;
  }
  return commands;
}

namespace {

// The browsers $BROWSER names (for web addresses, or always), then xdg-open: the first that
// starts gets the address; one that starts and then fails passes it on in the background.
Status start_handlers(const std::string& url, bool browsers_for_any_address) {
  std::vector<Handler> handlers;
  const char* browser = std::getenv("BROWSER");
  if (browser && *browser && (browsers_for_any_address || is_web_address(url))) handlers = browser_commands(browser, url);
  handlers.push_back({"xdg-open", url});
  std::size_t next = 0;
  auto started = start_first(handlers, next);
  if (!started) {
    std::string names;
    for (const auto& handler : handlers) names += (names.empty() ? "" : ", ") + handler.front();
    return fail("The address could not be opened: no handler could be started (" + names + ").");
  }
  follow(*started, std::move(handlers), next);
  return {};
}

}  // namespace

Status XdgOpener::open(const std::string& url) {
  if (url.empty()) return fail("There is no address to open.");
  // An address starting with "-" would reach the handler as an option instead of an address.
  if (url.front() == '-') return fail("The address \"" + url + "\" cannot be opened.");
  return start_handlers(url, /*browsers_for_any_address=*/false);
}

Result<std::unique_ptr<PrivateHandOff>> XdgOpener::open_privately(const std::string& url) {
  auto folder = private_folder_();
  if (!folder) return std::unexpected(folder.error());
  auto page = ForwardingPage::write(*folder, url);
  if (!page) return std::unexpected(page.error());
  const std::string uri = (*page)->uri();
  if (!open_with_default_browser(uri)) {
    // The page is a web page for whichever browser $BROWSER names.
    if (auto started = start_handlers(uri, /*browsers_for_any_address=*/true); !started) return std::unexpected(started.error());
  }
  return std::unique_ptr<PrivateHandOff>(std::move(*page));
}

Status XdgOpener::open_settings_panel(const std::string& panel) {
  if (std::ranges::find(kSettingsPanels, panel) == kSettingsPanels.end()) {
    return fail("There is no settings panel called \"" + panel + "\".");
  }
  // Started and left to run: the settings program lives as long as the user keeps it open.
  if (!QProcess::startDetached(QStringLiteral("gnome-control-center"), {QString::fromStdString(panel)})) {
    return fail("The desktop's settings could not be opened: gnome-control-center is not available.");
  }
  return {};
}

}  // namespace moxlin::shell::qt
