// The deep-link plugin: teaches the backend's registry the configured schemes, records the links
// on this process's own command line, and answers "plugin:deep-link|get_current".
#include "core/deep_link_registry.hpp"
#include "moxlin/shell/app.hpp"

namespace moxlin::shell {
namespace {

class DeepLinkPlugin final : public Plugin {
 public:
  explicit DeepLinkPlugin(std::vector<std::string> schemes) : schemes_(std::move(schemes)) {}

  std::string name() const override { return "deep-link"; }

  Status initialize(AppHandle& app) override {
    auto* registry = dynamic_cast<core::DeepLinkRegistry*>(&app.deep_links());
    if (!registry) return fail("The deep-link plugin needs the shell's deep-link registry.");
    registry->set_schemes(schemes_);
    const auto& args = app.process_args();
    // The program path is not an argument the user passed.
    const std::vector<std::string> passed(args.empty() ? args.end() : args.begin() + 1, args.end());
    registry->deliver(passed, /*notify=*/false);
    return {};
  }

  CommandTable commands() override {
    return {{.name = "plugin:deep-link|get_current", .body = [](CommandContext& ctx) -> CommandResult {
               const auto links = ctx.app.deep_links().current();
               return Reply{links ? Json(*links) : Json(nullptr)};
             }}};
  }

 private:
  std::vector<std::string> schemes_;
};

}  // namespace

std::unique_ptr<Plugin> deep_link_plugin(std::vector<std::string> schemes) {
  return std::make_unique<DeepLinkPlugin>(std::move(schemes));
}

}  // namespace moxlin::shell
