// The stored-zlib PNG encoder (the web build's screenshots), read back by libpng, a reader
// that is not ours.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "bgi/png_stored.h"

namespace {

// The image libpng reads from the encoded bytes, as RGB; empty when it refuses them.
std::vector<uint8_t> decode(const std::vector<uint8_t>& png, uint32_t* width, uint32_t* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  *width = image.width;
  *height = image.height;
  return rgb;
}

// The published check values: CRC-32 of "123456789" is 0xCBF43926, Adler-32 of "Wikipedia"
// is 0x11E60398.
TEST(PngStored, ChecksumsGiveThePublishedCheckValues) {
  const char* crc_text = "123456789";
  EXPECT_EQ(png_crc32(reinterpret_cast<const uint8_t*>(crc_text), std::strlen(crc_text)), 0xCBF43926u);
  const char* adler_text = "Wikipedia";
  EXPECT_EQ(png_adler32(reinterpret_cast<const uint8_t*>(adler_text), std::strlen(adler_text)), 0x11E60398u);
}

// One pixel, a few rows, and images whose data needs one, two and many stored blocks (a block
// holds at most 65535 bytes; 640 x 480 RGB is 922,080 bytes with the filter bytes).
TEST(PngStored, LibpngReadsBackEveryPixel) {
  const struct { uint32_t w, h; } sizes[] = {{1, 1}, {3, 2}, {21845, 1}, {160, 137}, {640, 480}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.w << " x " << size.h);
    std::vector<uint8_t> rgb(size_t{size.w} * size.h * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 + i / 3);
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> back = decode(png_stored_encode(rgb.data(), size.w, size.h), &w, &h);
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(w, size.w);
    EXPECT_EQ(h, size.h);
    EXPECT_TRUE(back == rgb);
  }
}

// A damaged byte in the image data is caught by the chunk's CRC: the encoder's CRCs are real.
TEST(PngStored, ADamagedFileIsRefusedByTheReader) {
  std::vector<uint8_t> rgb(4 * 4 * 3, 0x55);
  std::vector<uint8_t> png = png_stored_encode(rgb.data(), 4, 4);
  png[png.size() - 20] ^= 0x01;   // inside the IDAT chunk's data
  uint32_t w = 0, h = 0;
  EXPECT_TRUE(decode(png, &w, &h).empty());
}

}  // namespace
