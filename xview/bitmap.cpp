// 16-colour bitmap files for image Views and bitmap buttons, and the cache that keeps a drawn
// bitmap as a stored screen block so the file is read at most once.
//
// Accepted files: Windows device-independent bitmaps, 4 bits per pixel, uncompressed, with the
// 14-byte file header, the 40-byte information header and a 16-entry colour table (118 bytes
// in all), rows bottom-up. Everything the drawing depends on is checked before a pixel or a
// palette entry changes, and the whole pixel area must be present, so a damaged or foreign
// file draws nothing rather than garbage.
#include <algorithm>
#include <cstring>
#include <vector>

#include "bgi/graphics.h"
#include "dos/dosfile.h"
#include "dos/memory.h"
#include "xview/internal.h"

int16_t xv_bitmap_palette = 1;

namespace {

// Byte offsets in the file (little-endian fields).
constexpr size_t at_signature = 0;     // "BM"
constexpr size_t at_data_offset = 10;  // 32 bits: where the pixels start
constexpr size_t at_info_size = 14;    // 32 bits: 40 for the information header used here
constexpr size_t at_width = 18;        // 32 bits, pixels
constexpr size_t at_height = 22;       // 32 bits, pixels; positive = rows stored bottom-up
constexpr size_t at_planes = 26;       // 16 bits: 1
constexpr size_t at_bit_count = 28;    // 16 bits: 4
constexpr size_t at_compression = 30;  // 32 bits: 0 = uncompressed
constexpr size_t at_palette = 54;      // 16 entries of blue, green, red, reserved
constexpr size_t header_size = 118;

constexpr int32_t max_width = 664;     // the widest row the reader was laid out for (332 bytes)
constexpr int32_t max_height = 32767;  // the height extent must fit the View's 16-bit field

uint32_t u16_at(const uint8_t* d, size_t at) { return d[at] | (uint32_t{d[at + 1]} << 8); }

uint32_t u32_at(const uint8_t* d, size_t at) { return u16_at(d, at) | (u16_at(d, at + 2) << 16); }

// Row length in bytes: the width rounded up to 8 pixels, at 4 bits a pixel.
size_t row_bytes(int32_t width) { return static_cast<size_t>((width + 7) / 8 * 4); }

struct Shape {
  int32_t width = 0, height = 0;  // pixels
};

// The header's promise, when it describes a bitmap this reader draws; nothing otherwise.
bool read_shape(const uint8_t* d, size_t size, Shape* shape) {
  if (size < header_size) return false;
  if (d[at_signature] != 'B' || d[at_signature + 1] != 'M') return false;
  if (u32_at(d, at_data_offset) != header_size || u32_at(d, at_info_size) != 40) return false;
  if (u16_at(d, at_planes) != 1 || u16_at(d, at_bit_count) != 4) return false;
  if (u32_at(d, at_compression) != 0) return false;
  const auto width = static_cast<int32_t>(u32_at(d, at_width));
  const auto height = static_cast<int32_t>(u32_at(d, at_height));
  if (width < 1 || width > max_width || height < 1 || height > max_height) return false;
  shape->width = width;
  shape->height = height;
  return true;
}

size_t file_bytes(const Shape& s) { return header_size + row_bytes(s.width) * static_cast<size_t>(s.height); }

// Colour i shows the file's colour i: 6-bit components, the top six bits of each byte.
void load_palette(const uint8_t* d) {
  for (int i = 0; i < 16; ++i) {
    const uint8_t* entry = d + at_palette + 4 * static_cast<size_t>(i);
    setrgbpalette(i, entry[2] / 4, entry[1] / 4, entry[0] / 4);
    setpalette(i, i);
  }
}

// The file's first row is drawn lowest; the first pixel of each byte is its high half.
void draw_rows(int x, int y, const uint8_t* pixels, const Shape& s) {
  const size_t stride = row_bytes(s.width);
  for (int32_t r = 0; r < s.height; ++r) {
    const uint8_t* row = pixels + stride * static_cast<size_t>(r);
    const int screen_row = y + (s.height - 1) - r;
    for (int32_t i = 0; i < s.width; ++i) {
      const uint8_t byte = row[i / 2];
      putpixel(x + i, screen_row, (i % 2 == 0) ? byte >> 4 : byte & 15);
    }
  }
}

// The header, then as much of the pixel area as the header promises, stopping at the file's
// end; the memory taken is bounded by what the file holds.
bool read_file(DosFile* f, std::vector<uint8_t>* bytes) {
  bytes->resize(header_size);
  if (dos_fread(bytes->data(), 1, header_size, f) != header_size) return false;
  Shape shape;
  if (!read_shape(bytes->data(), header_size, &shape)) return false;
  const size_t wanted = file_bytes(shape);
  constexpr size_t chunk = 4096;
  while (bytes->size() < wanted) {
    const size_t have = bytes->size();
    const size_t ask = std::min(chunk, wanted - have);
    bytes->resize(have + ask);
    const size_t got = dos_fread(bytes->data() + have, 1, ask, f);
    bytes->resize(have + got);
    if (got < ask) return false;
  }
  return true;
}

// The name as a View holds it: at most 59 characters, even without its terminator.
bool read_named(const char* name, std::vector<uint8_t>* bytes) {
  char file_name[xv_text_size] = {};
  std::memcpy(file_name, name, strnlen(name, xv_text_size - 1));
  DosFile* f = dos_fopen_in(dos_getenv("BMP"), file_name, "rb");
  if (f == nullptr) return false;
  const bool whole = read_file(f, bytes);
  dos_fclose(f);
  return whole;
}

// A bitmap drawn before is put back from its block; the palette and the file stay untouched.
void put_cached(int x, int y, int16_t* width, int16_t* height, const XvBlock* block) {
  xv_block_put(x, y, block, COPY_PUT);
  int columns = 0, rows = 0;
  gfx_image_extents(block->v[0], &columns, nullptr);
  gfx_image_extents(block->v[block->nb], nullptr, &rows);
  *width = static_cast<int16_t>(columns);
  *height = static_cast<int16_t>(block->nb * xv_strip_height + rows);
}

// Keeps the freshly drawn pixels when memory allows; otherwise the next draw reads the file.
void keep(int x, int y, int width, int height, XvBlock** image) {
  if (image == nullptr || xv_largest_free() < xv_block_size(0, 0, width, height)) return;
  xv_block_alloc(image, width, height);
  xv_block_get(x, y, x + width, y + height, *image);
}

}  // namespace

int xv_bitmap_from_memory(int x, int y, const uint8_t* data, size_t size, int16_t* width,
                          int16_t* height) {
  Shape shape;
  if (data == nullptr || !read_shape(data, size, &shape) || size < file_bytes(shape)) return 0;
  if (xv_bitmap_palette) load_palette(data);
  draw_rows(x, y, data + header_size, shape);
  *width = static_cast<int16_t>(shape.width - 1);
  *height = static_cast<int16_t>(shape.height - 1);
  return 1;
}

int xv_bitmap_draw(int x, int y, int16_t* width, int16_t* height, XvBlock** image,
                   const char* name) {
  if (image != nullptr && *image != nullptr) {
    put_cached(x, y, width, height, *image);
    return 1;
  }
  std::vector<uint8_t> bytes;
  if (name == nullptr || !read_named(name, &bytes)) return 0;
  if (!xv_bitmap_from_memory(x, y, bytes.data(), bytes.size(), width, height)) return 0;
  keep(x, y, *width, *height, image);
  return 1;
}

void xv_load_bitmap(int x, int y, int16_t* width, int16_t* height, XvBlock** image,
                    const char* name) {
  xv_bitmap_draw(x, y, width, height, image, name);
}
