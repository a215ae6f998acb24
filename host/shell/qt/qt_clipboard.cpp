/*
 * Reads the clipboard's image on the event loop and converts it to the shell's packed RGBA form.
 */
#include "qt_clipboard.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <cstring>

namespace moxlin::shell::qt {

ClipboardImage to_clipboard_image(const QImage& image) {
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  ClipboardImage out{.width = static_cast<std::uint32_t>(rgba.width()),
                     .height = static_cast<std::uint32_t>(rgba.height()),
                     .rgba = {}};
  // Four bytes per pixel: a 3×2 image gives 12-byte rows and a 24-byte buffer, row y starting at
  // byte 12·y.
  const std::size_t row_bytes = static_cast<std::size_t>(rgba.width()) * 4;
  out.rgba.resize(row_bytes * static_cast<std::size_t>(rgba.height()));
  // Qt may pad each row; the shell's image is packed.
  for (int y = 0; y < rgba.height(); ++y) {
    std::memcpy(out.rgba.data() + row_bytes * static_cast<std::size_t>(y), rgba.constScanLine(y), row_bytes);
  }
  return out;
}

Result<ClipboardImage> QtClipboard::read_image() {
  // The clipboard is read on the event loop's thread, whichever thread calls.
  return runtime_.run_on_event_loop([]() -> Result<ClipboardImage> {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return fail("The clipboard cannot be read.");
    const QImage image = clipboard->image();
    // An empty clipboard or non-image content is a failure, not an empty image.
    if (image.isNull()) return fail("There is no image on the clipboard.");
    return to_clipboard_image(image);
  });
}

}  // namespace moxlin::shell::qt
