#pragma once
// Hands addresses to the system opener on the blocking pool without waiting for the outcome.
// Window policies are made before the application exists (the main window is part of the build
// context), so the application is bound to it when the setup sequence starts; until then nothing
// is opened.
#include <atomic>
#include <string>

#include "moxlin/shell/app.hpp"

namespace moxlin::host {

class BackgroundOpener {
 public:
  BackgroundOpener() = default;
  explicit BackgroundOpener(shell::AppHandle& app) : app_(&app) {}

  void bind(shell::AppHandle& app) { app_.store(&app); }
  void open(std::string address);

 private:
  std::atomic<shell::AppHandle*> app_{nullptr};
};

}  // namespace moxlin::host
