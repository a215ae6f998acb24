/*
 * Allows a frame navigation only when the text before the first colon, lowercased, is one of five
 * web or page-made schemes.
 */
#include "core/frame_navigation.hpp"

#include "core/ascii_case.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace moxlin::shell::core {
namespace {

constexpr std::array<std::string_view, 5> kFrameSchemes{"http", "https", "blob", "data", "about"};

}  // namespace

bool default_frame_navigation_allowed(std::string_view destination) {
  const auto colon = destination.find(':');
  // No colon, or ":x" with an empty scheme, is refused.
  if (colon == std::string_view::npos || colon == 0) return false;
  const std::string scheme = ascii_lower(destination.substr(0, colon));
  return std::ranges::find(kFrameSchemes, scheme) != kFrameSchemes.end();
}

}  // namespace moxlin::shell::core
