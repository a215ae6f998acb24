#pragma once
// What the backend's start routine asks of its single-instance plugin before anything else.
#include <string>
#include <vector>

#include "moxlin/shell/result.hpp"

namespace moxlin::shell::qt {

// The plugin takes its lock, and a second start hands over and ends, before the application
// object exists: constructing that (the windowing system, OpenGL) would be most of what a second
// start costs, and such a start never shows anything.
class EarlyInstanceClaim {
 public:
  virtual ~EarlyInstanceClaim() = default;
  // Ends the process with code 0 when another instance runs, after handing it the working
  // directory and `args`; otherwise keeps the lock for the plugin's initialize.
  virtual Status claim_before_application(const std::string& identifier, const std::vector<std::string>& args) = 0;
};

}  // namespace moxlin::shell::qt
