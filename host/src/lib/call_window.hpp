#pragma once
// A call window: one live meeting outside the main window. Its label names the account and the
// meeting, its address is the meeting page of the web application, and it comes in two modes,
// full and compact, each with its own geometry.
#include <memory>
#include <string>

#include "lib/background_opener.hpp"
#include "moxlin/shell/app.hpp"
#include "moxlin/shell/result.hpp"
#include "moxlin/shell/window.hpp"

namespace moxlin::host {

inline constexpr const char* kCallWindowTitle = "Moxlin call";

struct CallGeometry {
  shell::Size inner_size;
  shell::Size min_inner_size;
  bool decorations;
  bool always_on_top;
};

inline constexpr CallGeometry kFullCallGeometry{{1040, 700}, {800, 600}, true, false};
inline constexpr CallGeometry kCompactCallGeometry{{340, 260}, {300, 220}, false, true};

inline const CallGeometry& call_geometry(bool compact) { return compact ? kCompactCallGeometry : kFullCallGeometry; }

// Where a call window goes and how it starts, as the page asked for it.
struct CallDestination {
  std::string project;
  std::string meeting;
  std::string account;
  bool mic = false;
  bool cam = false;
  bool compact = false;
};

// Checks the three texts before they go into a label and an address: the project as a workspace
// id, the meeting and the account as UUIDs.
shell::Status validate_call_destination(const CallDestination& destination);

std::string call_window_label(const CallDestination& destination);
// Relative to the asset origin.
std::string call_window_address(const CallDestination& destination);

// A new call window of the destination's mode, with the policies of every application window.
shell::WindowOptions call_window_options(const CallDestination& destination, const shell::AssetOrigin& origin,
                                         std::shared_ptr<BackgroundOpener> opener);

}  // namespace moxlin::host
