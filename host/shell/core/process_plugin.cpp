// The process plugin: "plugin:process|restart" ends this process and starts the program again.
#include "moxlin/shell/app.hpp"

namespace moxlin::shell {
namespace {

class ProcessPlugin final : public Plugin {
 public:
  std::string name() const override { return "process"; }
  Status initialize(AppHandle&) override { return {}; }
  CommandTable commands() override {
    return {{.name = "plugin:process|restart", .body = [](CommandContext& ctx) -> CommandResult {
               ctx.app.restart();
               return null_reply();
             }}};
  }
};

}  // namespace

std::unique_ptr<Plugin> process_plugin() { return std::make_unique<ProcessPlugin>(); }

}  // namespace moxlin::shell
