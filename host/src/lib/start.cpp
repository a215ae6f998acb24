// Kept apart from the assembly: this is the one unit that needs the embedded asset table and the
// platform backend, so everything else links into unit tests without them.
#include "lib/start.hpp"

#include <cstdio>
#include <cstdlib>

#include "lib/assembly.hpp"
#include "lib/tray.hpp"

namespace moxlin::host {

int start(int argc, char** argv) {
  auto assembly = assemble(&shell::embedded_assets());
  auto exit_code = shell::run(std::move(assembly.builder), std::move(assembly.context), argc, argv);
  if (exit_code) return *exit_code;
  // The host never runs half-assembled: every build failure is fatal.
  if (exit_code.error() == kMissingIconError)
    std::fprintf(stderr, "%s\n", exit_code.error().c_str());
  else
    std::fprintf(stderr, "error while building Moxlin: %s\n", exit_code.error().c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace moxlin::host
