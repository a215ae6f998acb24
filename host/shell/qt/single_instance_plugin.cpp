// The single-instance plugin of this backend. It runs first among the plugins: a second start of
// the program hands its arguments to the running instance and ends here, before any window exists.
#include <QDir>

#include <cstdio>
#include <cstdlib>

#include "moxlin/shell/app.hpp"
#include "qt_app.hpp"
#include "single_instance.hpp"

namespace moxlin::shell {
namespace {

class SingleInstancePlugin final : public Plugin {
 public:
  explicit SingleInstancePlugin(SecondInstanceHandler handler) : handler_(std::move(handler)) {}

  std::string name() const override { return "single-instance"; }

  Status initialize(AppHandle& app) override {
    auto* qt_app = dynamic_cast<qt::QtApp*>(&app);
    if (!qt_app) return fail("The single-instance plugin needs the desktop backend.");
    const auto paths = qt::instance_paths(app.info().identifier, qt_app->xdg_base().runtime_dir);
    auto acquired = qt::InstanceGuard::acquire(paths, [&app, handler = handler_](qt::ForwardedStart start) {
      // The program path is not a link; the handler still hears the whole command line.
      const std::vector<std::string> passed(start.args.empty() ? start.args.end() : start.args.begin() + 1,
                                            start.args.end());
      app.deep_links().deliver(passed, /*notify=*/true);
      if (handler) handler(app, start.args, start.cwd);
    });
    if (!acquired) return std::unexpected(acquired.error());
    if (acquired->outcome == qt::InstanceGuard::Outcome::First) {
      qt_app->adopt_instance_guard(std::move(acquired->guard));
      return {};
    }
    // Whether or not the running instance took it, this process has nothing more to do, and it
    // has created nothing that needs tearing down: no window, no webview, no log yet.
    qt::forward_start(paths, {.cwd = QDir::currentPath().toStdString(), .args = app.process_args()});
    std::fflush(nullptr);
    std::_Exit(0);
  }

 private:
  SecondInstanceHandler handler_;
};

}  // namespace

std::unique_ptr<Plugin> single_instance_plugin(SecondInstanceHandler handler) {
  return std::make_unique<SingleInstancePlugin>(std::move(handler));
}

}  // namespace moxlin::shell
