// The single-instance plugin of this backend. It runs first among the plugins: a second start of
// the program hands its arguments to the running instance and ends, before any window exists;
// the start routine lets it do so even before the application object exists.
#include "single_instance_plugin.hpp"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>

#include "moxlin/shell/app.hpp"
#include "qt_app.hpp"
#include "single_instance.hpp"

namespace moxlin::shell {
namespace {

Result<qt::InstancePaths> paths_for(const std::string& identifier) {
  return qt::instance_paths(identifier, qt::xdg_base(qt::process_environment()).runtime_dir, QDir::tempPath().toStdString());
}

// Whether or not the running instance took it, this process has nothing more to do, and it has
// created nothing that needs tearing down: no window, no webview, no log yet.
[[noreturn]] void hand_over_and_end(const qt::InstancePaths& paths, const std::vector<std::string>& args) {
  std::optional<QCoreApplication> local_sockets_need_one;
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "moxlin-desktop";
    static char* argv[] = {name, nullptr};
    local_sockets_need_one.emplace(argc, argv);
  }
  qt::forward_start(paths, {.cwd = QDir::currentPath().toStdString(), .args = args});
  std::fflush(nullptr);
  std::_Exit(0);
}

class SingleInstancePlugin final : public Plugin, public qt::EarlyInstanceClaim {
 public:
  explicit SingleInstancePlugin(SecondInstanceHandler handler) : handler_(std::move(handler)) {}

  std::string name() const override { return "single-instance"; }

  Status claim_before_application(const std::string& identifier, const std::vector<std::string>& args) override {
    const auto paths = paths_for(identifier);
    if (!paths) return std::unexpected(paths.error());
    auto lock = qt::InstanceLock::take(*paths);
    if (!lock) return std::unexpected(lock.error());
    if (!*lock) hand_over_and_end(*paths, args);
    lock_ = std::move(*lock);
    return {};
  }

  Status initialize(AppHandle& app) override {
    auto* qt_app = dynamic_cast<qt::QtApp*>(&app);
    if (!qt_app) return fail("The single-instance plugin needs the desktop backend.");
    const auto paths = paths_for(app.info().identifier);
    if (!paths) return std::unexpected(paths.error());
    if (!lock_) {
      if (auto claimed = claim_before_application(app.info().identifier, app.process_args()); !claimed) return claimed;
    }
    auto guard = qt::InstanceGuard::listen(*paths, std::move(lock_), [&app, handler = handler_](qt::ForwardedStart start) {
      // The program path is not a link; the handler still hears the whole command line.
      const std::vector<std::string> passed(start.args.empty() ? start.args.end() : start.args.begin() + 1,
                                            start.args.end());
      app.deep_links().deliver(passed, /*notify=*/true);
      if (handler) handler(app, start.args, start.cwd);
    });
    if (!guard) return std::unexpected(guard.error());
    qt_app->adopt_instance_guard(std::move(*guard));
    return {};
  }

 private:
  SecondInstanceHandler handler_;
  std::unique_ptr<qt::InstanceLock> lock_;  // from the early claim until initialize
};

}  // namespace

std::unique_ptr<Plugin> single_instance_plugin(SecondInstanceHandler handler) {
  return std::make_unique<SingleInstancePlugin>(std::move(handler));
}

}  // namespace moxlin::shell
