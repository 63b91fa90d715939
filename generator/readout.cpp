#include "generator/readout.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "bgi/graphics.h"

ReadoutState readout;

namespace {

// Segment end points in units of the size c, relative to the pen position: from (x0, y0) to
// (x1, y1), in the order the lines are drawn.
struct Segment {
  char name;
  int x0, y0, x1, y1;
};

constexpr std::array<Segment, 8> segments{{
    {'a', 1, 0, 14, 0},
    {'b', 14, 12, 14, 0},
    {'c', 14, 24, 14, 12},
    {'d', 1, 24, 14, 24},
    {'e', 0, 12, 0, 24},
    {'f', 0, 0, 0, 12},
    {'g', 1, 12, 14, 12},
    {'p', 0, 24, 2, 24},   // the decimal point
}};

// Which segments a character lights and which it darkens, each in drawing order. Characters
// not listed (the minus sign among them) draw nothing and leave an empty cell.
struct Glyph {
  char ch;
  std::string_view lit, dark;
};

constexpr std::array<Glyph, 11> glyphs{{
    {'0', "fedcba", "g"},
    {'1', "cb", "fedag"},
    {'2', "edbag", "fc"},
    {'3', "dcbag", "fe"},
    {'4', "fcbg", "eda"},
    {'5', "fdcag", "eb"},
    {'6', "fedcag", "b"},
    {'7', "cba", "fedg"},
    {'8', "fedcbag", ""},
    {'9', "fdcbag", "e"},
    {'.', "p", ""},
}};

void draw_segments(std::string_view names, int x, int y, int c) {
  for (char name : names) {
    for (const Segment& s : segments) {
      if (s.name == name) line(x + s.x0 * c, y + s.y0 * c, x + s.x1 * c, y + s.y1 * c);
    }
  }
}

// The rightmost pixel column the text covers at size c, from the viewport's left edge: the
// last pass starts c pixels right of the first, at x 11 + c; a digit is 14c wide, the point 2c.
int text_right(const char* text, int c) {
  int x = readout_left_x + 1 + c;
  int right = x;
  for (const char* p = text; *p != '\0'; ++p) {
    right = x + (*p == '.' ? 2 : 14) * c;
    x += (*p == '.' ? readout_cell - readout_point_back : readout_cell) * c;
  }
  return right;
}

int viewport_width() {
  viewporttype vp{};
  getviewsettings(&vp);
  return vp.right - vp.left;
}

// The value with one decimal, or, when that would not fit the viewport at size c (five-digit
// frequencies in the frequency window), rounded to whole units: the whole number stays
// readable. A value that fits neither way is drawn clipped with its decimal.
int format_number(char (&text)[48], float value, int c) {
  const int len = std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
  if (text_right(text, c) <= viewport_width()) return len;
  char whole[48];
  const int whole_len = std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(value));
  if (text_right(whole, c) > viewport_width()) return len;
  std::memcpy(text, whole, sizeof whole);
  return whole_len;
}

}  // namespace

void draw_segment_char(char ch, int x, int y, int c, int colour) {
  for (const Glyph& g : glyphs) {
    if (g.ch != ch) continue;
    setcolor(colour);
    draw_segments(g.lit, x, y, c);
    setcolor(BLACK);
    draw_segments(g.dark, x, y, c);
    return;
  }
}

// The c + 1 passes, each one pixel right of and below the last, give strokes c + 1 pixels
// thick. The text's terminator takes a cell too but draws nothing.
void draw_number(int16_t row, float value, int16_t colour, int16_t size) {
  setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
  setcolor(colour);
  // Room for any float in "%.1f" (the longest, -FLT_MAX, takes 42 characters): a value too
  // large for the screen is drawn clipped rather than written past a short buffer.
  char text[48];
  const int c = size;
  const int len = format_number(text, value, c);
  if (len != readout.readout_last_len && readout.readout_keep != 1) clearviewport();
  readout.readout_last_len = static_cast<int16_t>(len);

  int x = readout_left_x;
  int y = row * c;
  for (int pass = 0; pass <= c; ++pass) {
    ++x;
    ++y;
    const int pass_x = x;
    for (int j = 0; j <= len; ++j) {
      draw_segment_char(text[j], x, y, c, colour);
      if (text[j] == '.') x -= readout_point_back * c;
      x += readout_cell * c;
    }
    // Back to this pass's start.
    x = pass_x;
  }
}

void show_readout(float first, float second, int16_t colour1, int16_t colour2, int16_t size) {
  draw_number(readout_first_row, first, colour1, size);
  if (colour2 == 0) return;
  readout.readout_keep = 1;
  draw_number(readout_second_row, second, colour2, size);
  readout.readout_keep = 0;
}

void readout_reset() { readout = ReadoutState{}; }
