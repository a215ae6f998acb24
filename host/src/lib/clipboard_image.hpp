#pragma once
// clipboard_image: the clipboard's image as PNG bytes.
#include <cstdint>
#include <vector>

#include "moxlin/shell/ipc.hpp"
#include "moxlin/shell/services.hpp"

namespace moxlin::host {

// The largest image the command encodes, in pixels (32,000,000 exactly, not 32 * 2^20).
inline constexpr std::uint64_t kMaxClipboardPixels = 32'000'000;

// The PNG of an image read from the clipboard, or the command's error sentence.
shell::Result<std::vector<std::uint8_t>> clipboard_png(const shell::ClipboardImage& image);

shell::CommandSpec clipboard_image_command();

}  // namespace moxlin::host
