#include "lib/background_opener.hpp"

namespace moxlin::host {

void BackgroundOpener::open(std::string address) {
  shell::AppHandle* app = app_.load();
  if (!app) return;
  shell::UrlOpener& opener = app->opener();
  app->runtime().spawn_blocking([&opener, address = std::move(address)] {
    // The outcome is deliberately dropped: a navigation is denied whether or not the link opened.
    try {
      (void)opener.open(address);
    } catch (...) {
    }
  });
}

}  // namespace moxlin::host
