// The picture export: the Graph window read back pixel by pixel into a run-length coded PCX
// file, written safely (a temporary file takes the name only when all of it went through).
#include "generator/panel.h"
#include "analysis/picture.h"

#include <cstdio>
#include <cstring>

#include "generator/generator.h"
#include "analysis/graph.h"
#include "analysis/sweep_file.h"
#include "dos/dosfile.h"
#include "bgi/graphics.h"
#include "pointer/pointer.h"
#include "xview/xview.h"

PictureState picture;

namespace {

constexpr const char* pcx_extension = ".pcx";
constexpr uint8_t run_mark = 0xC0;        // top two bits set: a count byte
constexpr uint32_t longest_run = 63;      // the count's low six bits

// The standard 16 colours of the EGA and VGA, red, green, blue; colour 6 is AA AA 00 here, not
// the VGA's brown AA 55 00.
constexpr uint8_t palette_16[48] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0x00, 0xAA, 0xAA,
    0xAA, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0xAA, 0xAA, 0x00, 0xAA, 0xAA, 0xAA,
    0x55, 0x55, 0x55, 0x55, 0x55, 0xFF, 0x55, 0xFF, 0x55, 0x55, 0xFF, 0xFF,
    0xFF, 0x55, 0x55, 0xFF, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0xFF, 0xFF, 0xFF};

// The 256-colour palette that readers of 8-bit, one-plane pictures (ImageMagick, Pillow) look
// for at the end of the file: the mark 0x0C and 256 red, green, blue triples, here the 16
// colours and zeros. Readers that take the header's palette never get this far.
constexpr uint8_t palette_256_mark = 0x0C;
constexpr size_t palette_256_bytes = 768;

int write_palette_256(DosFile* file) {
  uint8_t tail[1 + palette_256_bytes] = {palette_256_mark};
  std::memcpy(&tail[1], palette_16, sizeof palette_16);
  return dos_fwrite(tail, 1, sizeof tail, file) == sizeof tail ? 0 : -1;
}

void put16(uint8_t* at, int v) {
  at[0] = static_cast<uint8_t>(v & 0xFF);
  at[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

int write_picture(DosFile* file) {
  uint8_t header[pcx_header_bytes];
  pcx_header(header);
  picture.rle_value = -1;
  int result = dos_fwrite(header, 1, sizeof header, file) == sizeof header ? 0 : -1;
  for (int y = 0; y < pcx_rows && result == 0; ++y) {
    for (int x = 0; x < pcx_columns && result == 0; ++x)
      result = rle_put(static_cast<int16_t>(getpixel(x, y)), file);
    if (result == 0) result = rle_put(-1, file);   // no run spans two rows
  }
  if (result == 0) result = write_palette_256(file);
  picture.rle_value = -1;   // nothing pending after any export, written or not
  return result;
}

}  // namespace

void pcx_header(uint8_t (&header)[pcx_header_bytes]) {
  std::memset(header, 0, pcx_header_bytes);
  header[0] = 10;   // ZSoft
  header[1] = 5;    // version 5
  header[2] = 1;    // run-length encoding
  header[3] = 8;    // bits per pixel
  put16(&header[4], 0);                 // Xmin
  put16(&header[6], 0);                 // Ymin
  put16(&header[8], pcx_columns - 1);   // Xmax
  put16(&header[10], pcx_rows - 1);     // Ymax
  put16(&header[12], 610);              // horizontal resolution
  put16(&header[14], 310);              // vertical resolution
  std::memcpy(&header[16], palette_16, sizeof palette_16);
  header[65] = 1;                       // colour planes
  put16(&header[66], pcx_columns);      // bytes per line
  put16(&header[68], 2);                // palette information
}

int rle_write_run(int16_t value, uint32_t count, DosFile* file) {
  if (count > 1 || (value & run_mark) == run_mark) {
    while (count > longest_run) {
      count -= longest_run;
      if (rle_write_run(value, longest_run, file) != 0) return -1;
    }
    if (count == 0) return 0;
    if (dos_fputc(run_mark + static_cast<int>(count), file) < 0) return -1;
  }
  return dos_fputc(value & 0xFF, file) < 0 ? -1 : 0;
}

int rle_put(int16_t value, DosFile* file) {
  if (value == picture.rle_value && value != -1) {
    ++picture.rle_count;
    return 0;
  }
  if (picture.rle_value != -1 && rle_write_run(picture.rle_value, picture.rle_count, file) != 0)
    return -1;
  picture.rle_value = value;
  picture.rle_count = 1;
  return 0;
}

int export_pcx() {
  char name[file_name_size + 4];
  std::snprintf(name, sizeof name, "%s%s", files.file_name_buf, pcx_extension);
  graph_title_copy(name);
  return write_named_file(pcx_extension, write_picture);
}

void on_pcx_name(View* field) {
  if (!take_file_name(field->text)) {
    show_illegal_filename();
    return;
  }
  xv_close(panel.pcx_window);
  ptr_hide();   // the pointer is not part of the picture
  xv_set_title(panel.graph_window, graph.graph_title);
  if (export_pcx() == 1) ptr_show();
}

void picture_reset() { picture = PictureState{}; }
