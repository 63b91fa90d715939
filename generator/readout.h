// The seven-segment readout: frequencies and levels in large digits drawn with lines, scaled
// by a size factor and thickened by redrawing, into whatever viewport is current.
//
// The glyph cell at pen position (x, y), size c: digits are 14c wide and 24c high, each
// character takes a cell 30c wide, the decimal point 5c. Segments, each one line:
//   a (x+c, y)-(x+14c, y)         b (x+14c, y+12c)-(x+14c, y)   c (x+14c, y+24c)-(x+14c, y+12c)
//   d (x+c, y+24c)-(x+14c, y+24c) e (x, y+12c)-(x, y+24c)       f (x, y)-(x, y+12c)
//   g (x+c, y+12c)-(x+14c, y+12c) dp (x, y+24c)-(x+2c, y+24c)
// A digit draws its lit segments in the readout's colour, then its dark ones in colour 0, so a
// digit drawn over another replaces it without clearing.
#pragma once

#include <cstdint>

struct ReadoutState {
  int16_t readout_last_len = 0;  // length of the text drawn by the last draw_number
  int16_t readout_keep = 0;      // 1 while the second of two numbers is drawn: never clear
};

extern ReadoutState readout;

constexpr int16_t readout_first_row = 10;    // base row of the first number, in units of c
constexpr int16_t readout_second_row = 60;   // base row of the second number
constexpr int16_t readout_left_x = 10;       // pen x before the first pass
constexpr int16_t readout_cell = 30;         // cell width of a character, in units of c
constexpr int16_t readout_point_back = 25;   // the decimal point's cell is 30c - 25c = 5c

// Draws first in colour1 at base row 10; when colour2 is not 0, also second in colour2 at
// base row 60, without clearing. Both at the same size.
void show_readout(float first, float second, int16_t colour1, int16_t colour2, int16_t size);
// Draws value with one decimal at base row `row` (pixel row row * c) in size c; a value whose
// decimal would not fit the viewport's width (12201.5 at size 2 in the frequency window) is
// drawn rounded to a whole number instead. The viewport is cleared first when the text's
// length differs from the last one drawn (unless the second number of show_readout is being
// drawn).
void draw_number(int16_t row, float value, int16_t colour, int16_t size);
// One character's segments at pen position (x, y), size c: lit in colour, dark in colour 0.
void draw_segment_char(char ch, int x, int y, int c, int colour);

void readout_reset();  // both fields 0, as at program start (tests)
