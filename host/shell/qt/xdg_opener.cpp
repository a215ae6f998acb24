#include "xdg_opener.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <thread>

extern char** environ;

namespace moxlin::shell::qt {
namespace {

using namespace std::chrono_literals;

// A handler normally returns as soon as the program it starts is running. Some run the browser in
// the foreground and return only when it closes; once this long has passed the handler is
// evidently running, and that counts as opened.
constexpr auto kVerdictLimit = 10s;
constexpr auto kPollInterval = 10ms;

constexpr std::array kSettingsPanels{"privacy", "camera", "microphone", "notifications"};

// Waits for `pid` up to the limit. Empty when it is still running.
std::optional<int> wait_for_exit(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + kVerdictLimit;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (done < 0 && errno != EINTR) return 127;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kPollInterval);
  }
}

// Runs `argv` and waits for its verdict.
Status run_handler(std::vector<std::string> argv) {
  std::vector<char*> pointers;
  for (auto& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv.front().c_str(), nullptr, nullptr, pointers.data(), environ) != 0) {
    return fail("The address could not be opened: " + argv.front() + " is not available.");
  }
  const auto exit_code = wait_for_exit(pid);
  if (!exit_code) {
    // Reaped whenever it ends, so it does not linger as a zombie.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return {};
  }
  if (*exit_code != 0) {
    return fail("The address could not be opened: " + argv.front() + " ended with code " + std::to_string(*exit_code) + ".");
  }
  return {};
}

bool is_web_address(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos) return false;
  std::string scheme = url.substr(0, colon);
  std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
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

Status XdgOpener::open(const std::string& url) {
  if (url.empty()) return fail("There is no address to open.");
  // An address starting with "-" would reach the handler as an option instead of an address.
  if (url.front() == '-') return fail("The address \"" + url + "\" cannot be opened.");
  if (const char* browser = std::getenv("BROWSER"); browser && *browser && is_web_address(url)) {
    for (auto& command : browser_commands(browser, url)) {
      if (run_handler(std::move(command))) return {};
    }
  }
  return run_handler({"xdg-open", url});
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
