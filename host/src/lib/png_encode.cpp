#include "lib/png_encode.hpp"

#include <png.h>

#include <csetjmp>
#include <new>

namespace moxlin::host {
namespace {

struct Sink {
  std::vector<std::uint8_t>* bytes;
  bool out_of_memory = false;
};

// libpng is C: no exception may travel through it, so allocation failure is turned into png_error.
void write_to_sink(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  try {
    sink->bytes->insert(sink->bytes->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    sink->out_of_memory = true;
  }
  if (sink->out_of_memory) png_error(png, "out of memory");
}

void flush_nothing(png_structp) {}

// Holds only trivially destructible locals: libpng reports errors by longjmp back to setjmp here.
bool write_png(png_structp png, png_infop info, Sink* sink, std::uint32_t width, std::uint32_t height,
               const std::uint8_t* pixels) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, sink, write_to_sink, flush_nothing);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t stride = std::size_t(width) * 4;
  for (std::uint32_t row = 0; row < height; ++row) png_write_row(png, pixels + row * stride);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

shell::Result<std::vector<std::uint8_t>> encode_rgba_png(std::uint32_t width, std::uint32_t height,
                                                          std::span<const std::uint8_t> rgba) {
  if (width == 0 || height == 0 || rgba.size() / 4 / width < height) return shell::fail("The pixel buffer is too short.");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return shell::fail("The PNG encoder could not start.");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return shell::fail("The PNG encoder could not start.");
  }
  std::vector<std::uint8_t> bytes;
  Sink sink{&bytes};
  bool written = write_png(png, info, &sink, width, height, rgba.data());
  png_destroy_write_struct(&png, &info);
  if (!written) return shell::fail("The PNG encoder failed.");
  return bytes;
}

}  // namespace moxlin::host
