#pragma once
// The application as the start routine hands it to the shell: the builder (plugins, managed
// state, setup, window events, commands) and the build context (identity, assets, main window).
#include "moxlin/shell/app.hpp"

namespace moxlin::host {

struct Assembly {
  shell::Builder builder;
  shell::Context context;
};

// `assets` is the embedded table in the product; tests pass none.
Assembly assemble(const shell::AssetTable* assets);

}  // namespace moxlin::host
