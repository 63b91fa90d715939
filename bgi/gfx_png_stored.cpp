// The screenshot's encoder without libpng (the web build): our own stored-zlib PNG.
#include "bgi/gfx_state.h"
#include "bgi/png_stored.h"

bool gfx::encode_png(std::FILE* file, const uint8_t* rgb, int width, int height) {
  const std::vector<uint8_t> png = png_stored_encode(rgb, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  return std::fwrite(png.data(), 1, png.size(), file) == png.size();
}
