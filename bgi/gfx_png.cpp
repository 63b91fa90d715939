// Screenshots of the surface, or of a rectangle of it, as RGB PNGs in the colours the palette
// shows now.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bgi/gfx_state.h"
#include "bgi/surface.h"

namespace {

// The rectangle's pixels in the colours the palette shows now, 3 bytes a pixel, rows top first.
std::vector<uint8_t> rect_rgb(int left, int top, int right, int bottom) {
  uint32_t colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = gfx_display_rgb(i);
  const int width = right - left + 1;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * (bottom - top + 1) * 3);
  const uint8_t* pixels = gfx_pixels();
  uint8_t* out = rgb.data();
  for (int y = top; y <= bottom; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t c = colours[pixels[y * gfx_width + left + x] & 15];
      *out++ = static_cast<uint8_t>(c >> 16);
      *out++ = static_cast<uint8_t>(c >> 8);
      *out++ = static_cast<uint8_t>(c);
    }
  return rgb;
}

}  // namespace

bool gfx_write_png(const char* path, std::string* message) {
  return gfx_write_png_rect(path, 0, 0, gfx_width - 1, gfx_height - 1, message);
}

// A file that could not be written completely is removed: half a picture is no picture.
bool gfx_write_png_rect(const char* path, int left, int top, int right, int bottom, std::string* message) {
  if (!path || left < 0 || top < 0 || right >= gfx_width || bottom >= gfx_height || left > right || top > bottom) {
    if (message) *message = "the rectangle does not lie on the screen";
    return false;
  }
  std::FILE* file = std::fopen(path, "wb");
  if (!file) {
    if (message) *message = std::string("cannot create ") + path + ": " + std::strerror(errno);
    return false;
  }
  const std::vector<uint8_t> rgb = rect_rgb(left, top, right, bottom);
  errno = 0;
  bool ok = gfx::encode_png(file, rgb.data(), right - left + 1, bottom - top + 1);
  ok = std::fflush(file) == 0 && ok;
  const int error = errno;
  ok = std::fclose(file) == 0 && ok;
  if (ok) return true;
  struct stat st {};
  if (::stat(path, &st) == 0 && S_ISREG(st.st_mode)) std::remove(path);   // never a device such as /dev/full
  if (message) {
    *message = std::string("writing ") + path + " failed";
    if (error != 0) *message += std::string(": ") + std::strerror(error);
  }
  return false;
}
