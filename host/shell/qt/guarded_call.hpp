#pragma once
// Host code called from a Qt event handler must not throw through Qt's event loop, which would end
// the process; a throw is logged and the event is treated as handled.
#include <exception>
#include <string>
#include <string_view>

#include "moxlin/shell/log.hpp"

namespace moxlin::shell::qt {

template <class F>
void call_guarded(std::string_view what, F&& f) noexcept {
  try {
    f();
  } catch (const std::exception& error) {
    log::write(log::Level::Error, "shell", std::string(what) + " threw: " + error.what());
  } catch (...) {
    log::write(log::Level::Error, "shell", std::string(what) + " threw.");
  }
}

}  // namespace moxlin::shell::qt
