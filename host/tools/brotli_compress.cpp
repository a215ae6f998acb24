/*
 * Compresses one buffer in a single Brotli encoder call at the chosen quality. It returns exactly
 * the compressed bytes, or an error message.
 */
#include "brotli_compress.hpp"

#include <brotli/encode.h>

#include <string>

namespace moxlin::asset_gen {

// The quality must lie within the encoder's own limits, 0 to 11. Anything else is refused before
// any memory is allocated.
shell::Result<std::vector<std::uint8_t>> brotli_compress(std::string_view data, int quality) {
  if (quality < BROTLI_MIN_QUALITY || quality > BROTLI_MAX_QUALITY)
    return shell::fail("The Brotli quality must be between 0 and 11, not " + std::to_string(quality) + ".");

  // This is the encoder's worst-case output size, and 0 means the input is too large for it to
  // bound. The buffer is sized to that bound and later shrunk to the bytes actually written.
  std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
  if (size == 0) return shell::fail("A file of " + std::to_string(data.size()) + " bytes is too large to compress.");
  std::vector<std::uint8_t> out(size);
  // The largest regular window: the web build's biggest bundles are several megabytes.
  const bool ok = BrotliEncoderCompress(quality, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC, data.size(),
                                        reinterpret_cast<const std::uint8_t*>(data.data()), &size, out.data());
  if (!ok) return shell::fail("Brotli compression failed.");
  out.resize(size);
  return out;
}

}  // namespace moxlin::asset_gen
