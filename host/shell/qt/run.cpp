// The backend's start routine: the Qt application, the webview engine's scheme, the IPC bridge,
// then the application's own assembly, and the event loop until exit.
#include <QApplication>
#include <QIcon>
#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

#include <malloc.h>

#include "asset_scheme.hpp"
#include "core/app_assembly.hpp"
#include "core/debugging_switches.hpp"
#include "moxlin/shell/app.hpp"
#include "moxlin/shell/log.hpp"
#include "qt_app.hpp"
#include "scene_graph.hpp"
#include "single_instance_plugin.hpp"

namespace moxlin::shell {
namespace {

QIcon application_icon() {
  QIcon icon;
  for (const char* file : {":/moxlin/icons/32x32.png", ":/moxlin/icons/128x128.png", ":/moxlin/icons/128x128@2x.png"}) {
    icon.addFile(QString::fromLatin1(file));
  }
  return icon;
}

void prepare_process_environment() {
  // Upload pieces and capture frames pass through buffers of up to 8 MiB. By default glibc maps
  // each such buffer afresh and returns it on free, so every piece pays for faulting in new pages;
  // keeping them in the heap lets the next piece reuse warm memory.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  // Remote debugging hands the pages, with their sessions, to any local process. The engine's
  // flag variable never turns it on; test builds keep the harness's own variable, release builds
  // clear that too.
  if (const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS")) {
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray::fromStdString(core::flags_without_remote_debugging(flags)));
  }
#ifndef MOXLIN_TEST_HOOKS
  qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
#endif
}

// How the event loop ended.
struct Ending {
  int code = 0;
  bool restart = false;
  QString executable;
};

// Everything Qt lives inside this call: when it returns, the application object and the webview
// engine with it are gone, and with them every lock on the user's storage.
Result<Ending> run_application(Builder& builder, Context context, int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  // A second start hands over and ends here, before the windowing system is touched.
  for (const auto& plugin : builder.plugins_) {
    auto* claim = dynamic_cast<qt::EarlyInstanceClaim*>(plugin.get());
    if (!claim) continue;
    if (auto claimed = claim->claim_before_application(context.info.identifier, args); !claimed) {
      return std::unexpected(claimed.error());
    }
  }
  QApplication application(argc, argv);
  // Before the first webview: the engine reads the scene graph once, when it starts.
  qt::choose_scene_graph();
  QApplication::setApplicationName(QString::fromStdString(context.info.product_name));
  QApplication::setApplicationVersion(QString::fromStdString(context.info.version));
  QApplication::setDesktopFileName(QString::fromStdString(context.info.identifier));
  QApplication::setWindowIcon(application_icon());
  // Closing the last window hides the application to the tray; only exit() ends it.
  QApplication::setQuitOnLastWindowClosed(false);

  // Plugins outlive the application handle: their commands sit in its router.
  auto plugins = std::move(builder.plugins_);
  const auto main_window = context.main_window;
  const auto may_use_bridge = context.may_use_bridge;
  auto app = std::make_unique<qt::QtApp>(std::move(context), args, std::move(builder.window_events_));

  const auto bridge = app->start_bridge(core::RouterConfig{
      .origin = app->asset_origin(),
      .may_use_bridge = may_use_bridge,
      .host_commands = std::move(builder.commands_),
      .shell_commands = core::shell_command_table(plugins),
  });
  if (!bridge) return std::unexpected(bridge.error());

  builder.plugins_ = std::move(plugins);
  const auto built = core::build_application(*app, builder, main_window);
  if (!built) return std::unexpected(built.error());

  const int code = app->exec();
  if (!app->shut_down()) {
    // A background task would not stop; destroying what it may still use would crash the way
    // out, so the process ends here with everything the user sees already closed.
    log::stop();
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return Ending{.code = code, .restart = app->restart_requested(), .executable = QCoreApplication::applicationFilePath()};
}

}  // namespace

Result<int> run(Builder builder, Context context, int argc, char** argv) {
  prepare_process_environment();
  // Qt hands the program's command line to the engine too: the debugging switches go first.
  std::vector<std::string> args = core::without_remote_debugging({argv, argv + argc});
  std::vector<char*> kept_argv;
  for (auto& arg : args) kept_argv.push_back(arg.data());
  kept_argv.push_back(nullptr);
  qt::register_asset_scheme(context.origin.scheme);
  auto ending = run_application(builder, std::move(context), static_cast<int>(args.size()), kept_argv.data());
  if (!ending) return std::unexpected(ending.error());
  if (ending->restart) {
    QStringList arguments;
    for (std::size_t i = 1; i < args.size(); ++i) arguments << QString::fromStdString(args[i]);
    QProcess::startDetached(ending->executable, arguments);
  }
  return ending->code;
}

}  // namespace moxlin::shell
