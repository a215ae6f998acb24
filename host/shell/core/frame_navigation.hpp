#pragma once
// What a frame inside a page may navigate to when its window sets no rule of its own: web pages
// and the documents pages make themselves (blob, data, about). Anything else (another program's
// scheme, a mail link) would be handed to the desktop by the engine, so it is refused.
#include <string_view>

namespace moxlin::shell::core {

bool default_frame_navigation_allowed(std::string_view destination);

}  // namespace moxlin::shell::core
