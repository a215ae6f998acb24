#pragma once
// The system clipboard's image, read on the GUI thread (the X11 clipboard needs its event loop).
#include "moxlin/shell/runtime.hpp"
#include "moxlin/shell/services.hpp"

class QImage;

namespace moxlin::shell::qt {

class QtClipboard final : public Clipboard {
 public:
  explicit QtClipboard(Runtime& runtime) : runtime_(runtime) {}
  Result<ClipboardImage> read_image() override;

 private:
  Runtime& runtime_;
};

// 8-bit RGBA rows without padding.
ClipboardImage to_clipboard_image(const QImage& image);

}  // namespace moxlin::shell::qt
