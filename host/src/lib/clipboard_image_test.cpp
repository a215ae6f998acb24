/*
 * Tests clipboard_png's limits and encoding directly, and the clipboard_image command through the
 * host dispatcher with a fake clipboard. The produced PNGs are read back with libpng to compare
 * dimensions and pixels.
 */
#include "lib/clipboard_image.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <limits>

#include "lib/built_host_fixture.hpp"

namespace moxlin::host {
namespace {

using shell::ClipboardImage;
using shell::Json;
using test_support::HostCommands;

// Reads the IHDR fields that say how large the encoded image is (bytes 16-23, big endian).
std::pair<std::uint32_t, std::uint32_t> png_dimensions(const std::vector<std::uint8_t>& png) {
  auto be32 = [&](std::size_t at) {
    // Most significant byte first, e.g. 00 00 1F 40 gives 8000; the PNG must hold at least 24
    // bytes.
    return std::uint32_t(png[at]) << 24 | std::uint32_t(png[at + 1]) << 16 | std::uint32_t(png[at + 2]) << 8 | png[at + 3];
  };
  return {be32(16), be32(20)};
}

std::vector<std::uint8_t> decode_rgba(const std::vector<std::uint8_t>& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
  // Set after the header is read so libpng converts whatever it stored into 4-byte RGBA rows; any
  // failed read returns an empty vector, which fails the comparison instead of crashing.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  return pixels;
}

TEST(ClipboardPng, RefusesImagesOutsideTheLimitsInOrder) {
  constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
  // The pixel limit is checked before the buffer length, so empty buffers with too many pixels
  // still get the size sentence. 65536 x 65536 is 2^32, which the 64-bit product keeps; a 2x2
  // image needs 16 bytes and 15 are too few.
  const std::pair<ClipboardImage, const char*> cases[] = {
      {{8000, 4001, {}}, "Clipboard image exceeds 32 megapixels"},  // 32,008,000 pixels
      {{0, 10, std::vector<std::uint8_t>(40)}, "Clipboard image exceeds 32 megapixels"},
      {{10, 0, std::vector<std::uint8_t>(40)}, "Clipboard image exceeds 32 megapixels"},
      {{kMax, kMax, {}}, "Clipboard image exceeds 32 megapixels"},
      {{65536, 65536, {}}, "Clipboard image exceeds 32 megapixels"},  // wraps to 0 in 32-bit arithmetic
      {{2, 2, std::vector<std::uint8_t>(15)}, "Invalid clipboard image"},
      {{1, 1, {}}, "Invalid clipboard image"},
  };
  for (const auto& [image, error] : cases) {
    auto png = clipboard_png(image);
    ASSERT_FALSE(png) << image.width << "x" << image.height;
    EXPECT_EQ(png.error(), error) << image.width << "x" << image.height;
  }
}

TEST(ClipboardPng, EncodesExactly32MillionPixels) {
  // 8000 x 4000 is exactly 32,000,000 pixels, the largest accepted, in a 128,000,000-byte buffer;
  // the first eight output bytes must be the PNG signature.
  ClipboardImage image{8000, 4000, std::vector<std::uint8_t>(std::size_t(8000) * 4000 * 4)};
  auto png = clipboard_png(image);
  ASSERT_TRUE(png) << png.error();
  ASSERT_GT(png->size(), 24u);
  EXPECT_EQ(std::vector<std::uint8_t>(png->begin(), png->begin() + 8),
            (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}));
  EXPECT_EQ(png_dimensions(*png), std::make_pair(8000u, 4000u));
}

TEST(ClipboardPng, KeepsEveryPixelAndIgnoresBytesPastTheImage) {
  // 3 x 2 pixels take 24 bytes; the 7 extra bytes must be ignored, and the pixels with alpha 0 and
  // 128 must come back unchanged.
  std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
                                    10,  20, 30, 40, 50, 60,  70, 80, 90, 100, 110, 120};
  auto with_tail = rgba;
  with_tail.insert(with_tail.end(), {1, 2, 3, 4, 5, 6, 7});
  auto png = clipboard_png({3, 2, with_tail});
  ASSERT_TRUE(png) << png.error();
  EXPECT_EQ(png_dimensions(*png), std::make_pair(3u, 2u));
  EXPECT_EQ(decode_rgba(*png), rgba);
}

TEST_F(HostCommands, ClipboardImageWithoutAnImageIsRefused) {
  auto reply = app->invoke("main", "clipboard_image", Json::object());
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, "No clipboard image");
}

TEST_F(HostCommands, ClipboardImageAnswersRawPngBytes) {
  app->clipboard_fake.image = shell::ClipboardImage{2, 2, std::vector<std::uint8_t>(16, 0x7f)};
  auto reply = app->invoke("main", "clipboard_image", Json::object());
  ASSERT_TRUE(reply.ok) << reply.error;
  ASSERT_TRUE(reply.bytes) << "the PNG must arrive as raw bytes, not JSON";
  EXPECT_EQ(png_dimensions(*reply.bytes), std::make_pair(2u, 2u));
  EXPECT_EQ(decode_rgba(*reply.bytes), std::vector<std::uint8_t>(16, 0x7f));
}

TEST_F(HostCommands, ClipboardImageLimitsReachThePage) {
  app->clipboard_fake.image = shell::ClipboardImage{8000, 4001, {}};
  EXPECT_EQ(app->invoke("main", "clipboard_image", Json::object()).error, "Clipboard image exceeds 32 megapixels");
  // 4 x 4 needs 64 bytes; 63 gives the invalid-image sentence.
  app->clipboard_fake.image = shell::ClipboardImage{4, 4, std::vector<std::uint8_t>(63)};
  EXPECT_EQ(app->invoke("main", "clipboard_image", Json::object()).error, "Invalid clipboard image");
}

}  // namespace
}  // namespace moxlin::host
