#include "lib/clipboard_image.hpp"

#include "lib/png_encode.hpp"
#include "moxlin/shell/app.hpp"

namespace moxlin::host {
namespace {

shell::CommandResult clipboard_image(shell::CommandContext& ctx) {
  auto image = ctx.app.clipboard().read_image();
  if (!image) return shell::fail("No clipboard image");
  auto png = clipboard_png(*image);
  if (!png) return shell::fail(png.error());
  return shell::Reply{std::move(*png)};
}

}  // namespace

shell::Result<std::vector<std::uint8_t>> clipboard_png(const shell::ClipboardImage& image) {
  // Two 32-bit factors cannot overflow a 64-bit product, and under the pixel limit the byte count
  // (at most 128,000,000) cannot either.
  const std::uint64_t pixels = std::uint64_t(image.width) * image.height;
  if (pixels == 0 || pixels > kMaxClipboardPixels) return shell::fail("Clipboard image exceeds 32 megapixels");
  if (image.rgba.size() < pixels * 4) return shell::fail("Invalid clipboard image");
  auto png = encode_rgba_png(image.width, image.height, image.rgba);
  if (!png) return shell::fail("Could not encode clipboard image");
  return std::move(*png);
}

shell::CommandSpec clipboard_image_command() {
  return {.name = "clipboard_image", .mode = shell::Mode::Sync, .body = clipboard_image};
}

}  // namespace moxlin::host
