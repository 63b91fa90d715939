// Inside the graphics surface: its one state record and the raster writers every primitive
// shares. Only bgi/graphics.cpp and bgi/gfx_*.cpp include this.
//
// The writers take screen coordinates as 64-bit integers, so a viewport-relative int plus the
// viewport's origin never overflows; they clip against a clip_rect and never write outside it.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "bgi/graphics.h"

namespace gfx {

struct clip_rect { int64_t left, top, right, bottom; };  // screen pixels, inclusive

struct pen {                    // how a line is drawn
  uint8_t colour;               // colour index 0-15
  uint16_t pattern;             // bit 15 is the line's first pixel; a set bit draws
  int thickness;                // NORM_WIDTH or THICK_WIDTH
  int write_mode;               // COPY_PUT or XOR_PUT
};

struct surface_state {
  std::array<uint8_t, gfx_width * gfx_height> pixels{};  // colour indices, row by row
  viewporttype viewport{0, 0, gfx_width - 1, gfx_height - 1, 1};  // screen pixels
  int cp_x = 0, cp_y = 0;                 // current position, viewport-relative
  int colour = WHITE;                     // drawing colour index
  int bk_colour = BLACK;                  // what setbkcolor was given
  int line_style = SOLID_LINE;
  unsigned user_line_pattern = 0;         // as setlinestyle was given it
  uint16_t line_pattern = 0xFFFF;         // the pattern lines are drawn with
  int thickness = NORM_WIDTH;
  int write_mode = COPY_PUT;              // for lines and rectangles
  int fill_style = SOLID_FILL;
  int fill_colour = WHITE;
  std::array<uint8_t, 8> fill_bits{};     // current fill pattern, top row first, bit 7 leftmost
  std::array<uint8_t, 8> user_fill{};     // last setfillpattern pattern
  textsettingstype text{DEFAULT_FONT, HORIZ_DIR, 1, LEFT_TEXT, TOP_TEXT};
  std::array<uint8_t, 16> palette{};      // palette registers: EGA colour / DAC entry 0-63
  std::array<std::array<uint8_t, 3>, 256> dac{};  // red, green, blue, 6 bits each
  int result = grOk;                      // for graphresult
  bool graphics_mode = false;
  uint64_t change_count = 0;
};

extern surface_state screen;

// Resets every setting (not the pixels) to what initgraph leaves.
void reset_settings();

// ---- Coordinates and clipping ----
inline int64_t to_screen_x(int x) { return int64_t{x} + screen.viewport.left; }
inline int64_t to_screen_y(int y) { return int64_t{y} + screen.viewport.top; }
clip_rect current_clip();               // the viewport when clipping is on, else the screen
clip_rect screen_rect();
int clamp_to_int(int64_t value);        // for positions that would leave the int range

// ---- Raster writers (screen coordinates) ----
void plot(int64_t x, int64_t y, uint8_t colour, int write_mode, const clip_rect& clip);
void solid_span(int64_t y, int64_t x0, int64_t x1, uint8_t colour, const clip_rect& clip);
void pattern_span(int64_t y, int64_t x0, int64_t x1, const clip_rect& clip);  // current fill
void pattern_rect(int64_t left, int64_t top, int64_t right, int64_t bottom, const clip_rect& clip);
// A Bresenham line covering the same pixels whichever end it starts from. skip_a / skip_b
// leave out the pixel at (x0, y0) / (x1, y1), so joined lines need not draw a corner twice.
void draw_line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const pen& p,
               const clip_rect& clip, bool skip_a = false, bool skip_b = false);
pen current_pen();
inline void note_change() { ++screen.change_count; }

// ---- Screenshots ----
// Writes width x height RGB pixels (3 bytes each, rows top first) to file as a PNG; false when
// a write fails. One encoder is built in: libpng's (gfx_png_libpng.cpp), or our own stored one
// where there is no libpng (gfx_png_stored.cpp, the web build).
bool encode_png(std::FILE* file, const uint8_t* rgb, int width, int height);

}  // namespace gfx
