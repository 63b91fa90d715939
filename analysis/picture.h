// The Graph window's picture as a PCX file: version 5, run-length encoded, 8 bits per pixel,
// one plane, the 16-colour palette in the header. The pixels are read back from the screen,
// 610 columns by 311 rows of the Graph window's viewport (the graph's lowest text ends near
// row 300), each byte the screen's colour index 0-15. The standard 256-colour palette follows
// the picture data (0x0C, then the 16 colours and zeros to 768 bytes), which readers of 8-bit
// pictures expect.
#pragma once

#include <cstddef>
#include <cstdint>

struct View;
struct DosFile;

constexpr int pcx_columns = 610;
constexpr int pcx_rows = 311;             // rows 0-310: the header's Ymax is 310
constexpr size_t pcx_header_bytes = 128;

struct PictureState {
  int16_t rle_value = -1;     // colour of the pending run, -1 none
  uint32_t rle_count = 0;     // pixels in the pending run; meaningless while none is pending
};

extern PictureState picture;

void on_pcx_name(View* field);
// Writes the picture under file_name_buf + ".pcx" and puts that name into graph_title.
// Returns 1, or 0 after the alert with no file left behind.
int export_pcx();
// Adds one pixel to the pending run; -1 writes the pending run out. 0, or -1 on a write error.
int rle_put(int16_t value, DosFile* file);
// One run: count bytes 0xC1-0xFF (1-63 pixels) before the colour, runs over 63 cut into 63s
// and the rest; a lone pixel below 192 is its colour byte alone. 0, or -1 on a write error.
int rle_write_run(int16_t value, uint32_t count, DosFile* file);
void pcx_header(uint8_t (&header)[pcx_header_bytes]);
void picture_reset();                     // start values (tests)
