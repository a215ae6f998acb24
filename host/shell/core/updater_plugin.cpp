// The updater plugin. Its commands are registered so pages get a clear answer rather than "not
// found", but checking, downloading and installing are not built yet.
#include "moxlin/shell/app.hpp"

namespace moxlin::shell {
namespace {

constexpr const char* kNotBuilt = "Not available in this build yet.";

class UpdaterPlugin final : public Plugin {
 public:
  explicit UpdaterPlugin(UpdaterSettings settings) : settings_(std::move(settings)) {}

  std::string name() const override { return "updater"; }
  Status initialize(AppHandle&) override { return {}; }

  CommandTable commands() override {
    CommandTable table;
    for (const char* command : {"check", "download", "install", "download_and_install"}) {
      table.push_back({.name = std::string("plugin:updater|") + command,
                       .body = [](CommandContext&) -> CommandResult { return fail(kNotBuilt); }});
    }
    return table;
  }

 private:
  UpdaterSettings settings_;  // endpoint and public key, for when the updater lands
};

}  // namespace

std::unique_ptr<Plugin> updater_plugin(UpdaterSettings settings) {
  return std::make_unique<UpdaterPlugin>(std::move(settings));
}

}  // namespace moxlin::shell
