// The graphics surface's state, start and stop, settings, viewport and palette.
// Drawing lives in gfx_draw.cpp and gfx_fill.cpp, text in gfx_text.cpp, pixels and saved
// blocks in gfx_image.cpp, the screenshot in gfx_png.cpp.
#include <algorithm>
#include <cstring>

#include "bgi/gfx_state.h"
#include "bgi/surface.h"

char EGAVGA_driver_far[] = "EGAVGA linked-in driver";
char small_font_far[] = "LITT linked-in font";

namespace gfx {

surface_state screen;

// Default palette registers of the 16-colour modes: EGA colour numbers; 20 gives brown.
constexpr std::array<uint8_t, 16> default_palette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                     56, 57, 58, 59, 60, 61, 62, 63};

// An EGA colour number is rgbRGB: bits 0-2 blue, green, red at two thirds of full scale,
// bits 3-5 the same at one third. The DAC holds 6-bit levels, so those are 42 and 21.
static std::array<uint8_t, 3> ega_colour(int number) {
  auto level = [number](int bit) {
    return static_cast<uint8_t>(((number >> bit) & 1) * 42 + ((number >> (bit + 3)) & 1) * 21);
  };
  return {level(2), level(1), level(0)};
}

// Fill patterns of the graphics library, numbers 0-11, top row first, bit 7 leftmost.
constexpr std::array<std::array<uint8_t, 8>, 12> fill_pattern_bits = {{
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // EMPTY_FILL: background colour
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // SOLID_FILL
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // LINE_FILL: ---
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // LTSLASH_FILL: ///
    {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70},  // SLASH_FILL: /// thick
    {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1},  // BKSLASH_FILL: \\\ thick
    {0xA5, 0xD2, 0x69, 0xB4, 0x5A, 0x2D, 0x96, 0x4B},  // LTBKSLASH_FILL: \\\ .
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // HATCH_FILL: light hatch
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // XHATCH_FILL: heavy cross-hatch
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // INTERLEAVE_FILL
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // WIDE_DOT_FILL
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // CLOSE_DOT_FILL
}};

// Line patterns of the graphics library's styles 0-3; bit 15 is the first pixel.
constexpr std::array<uint16_t, 4> line_pattern_bits = {0xFFFF, 0xCCCC, 0xFC78, 0xF8F8};

void reset_settings() {
  screen.viewport = {0, 0, gfx_width - 1, gfx_height - 1, 1};
  screen.cp_x = screen.cp_y = 0;
  screen.colour = getmaxcolor();
  screen.bk_colour = BLACK;
  screen.line_style = SOLID_LINE;
  screen.user_line_pattern = 0;
  screen.line_pattern = line_pattern_bits[SOLID_LINE];
  screen.thickness = NORM_WIDTH;
  screen.write_mode = COPY_PUT;
  screen.fill_style = SOLID_FILL;
  screen.fill_colour = getmaxcolor();
  screen.fill_bits = fill_pattern_bits[SOLID_FILL];
  screen.user_fill.fill(0xFF);
  screen.text = {DEFAULT_FONT, HORIZ_DIR, 1, LEFT_TEXT, TOP_TEXT};
  screen.palette = default_palette;
  for (size_t i = 0; i < screen.dac.size(); ++i)
    screen.dac[i] = i < 64 ? ega_colour(static_cast<int>(i)) : std::array<uint8_t, 3>{};
  note_change();
}

// The surface is usable from the start, before initgraph, with the same settings.
static const bool settings_ready = (reset_settings(), true);

static void set_result(int code) { screen.result = code; }

static void clear_screen() {
  screen.pixels.fill(0);
  note_change();
}

}  // namespace gfx

using namespace gfx;

// ---- Start and stop ------------------------------------------------------------------------
// The one adapter is a VGA in its 640 x 480, 16-colour mode; the driver and the font are
// linked in, so the driver directory is never read.
void initgraph(int* graphdriver, int* graphmode, const char* /*pathtodriver*/) {
  const int driver = graphdriver ? *graphdriver : DETECT;
  if (driver != DETECT && driver != VGA) {
    set_result(grInvalidDriver);
    return;
  }
  if (driver == VGA && graphmode && *graphmode != VGAHI) {
    set_result(grInvalidMode);
    return;
  }
  if (graphdriver) *graphdriver = VGA;
  if (graphmode) *graphmode = VGAHI;
  reset_settings();
  clear_screen();
  screen.graphics_mode = true;
  set_result(grOk);
}

int graphresult() {
  const int code = screen.result;
  screen.result = grOk;
  return code;
}

const char* grapherrormsg(int errorcode) {
  switch (errorcode) {
    case grOk: return "No error";
    case grNoInitGraph: return "(BGI) graphics not installed (use initgraph)";
    case grNotDetected: return "Graphics hardware not detected";
    case grFileNotFound: return "Device driver file not found";
    case grInvalidDriver: return "Invalid device driver file";
    case grNoLoadMem: return "Not enough memory to load driver";
    case grNoScanMem: return "Out of memory in scan fill";
    case grNoFloodMem: return "Out of memory in flood fill";
    case grFontNotFound: return "Font file not found";
    case grNoFontMem: return "Not enough memory to load font";
    case grInvalidMode: return "Invalid graphics mode for selected driver";
    case grError: return "Graphics error";
    case grIOerror: return "Graphics I/O error";
    case grInvalidFont: return "Invalid font file";
    case grInvalidFontNum: return "Invalid font number";
    case -15: return "Invalid device number";
    case grInvalidVersion: return "Invalid version number";
    default: return "Graphics error";
  }
}

void closegraph() { screen.graphics_mode = false; }

void restorecrtmode() { screen.graphics_mode = false; }

void setgraphmode(int mode) {
  if (mode != VGAHI) {
    set_result(grInvalidMode);
    return;
  }
  reset_settings();
  clear_screen();
  screen.graphics_mode = true;
}

int registerfarbgidriver(void* driver) {
  if (driver != EGAVGA_driver_far) {
    set_result(grInvalidDriver);
    return grInvalidDriver;
  }
  return VGA;
}

int registerfarbgifont(void* font) {
  if (font != small_font_far) {
    set_result(grInvalidFont);
    return grInvalidFont;
  }
  return SMALL_FONT;
}

int getmaxx() { return gfx_width - 1; }
int getmaxy() { return gfx_height - 1; }
int getmaxcolor() { return 15; }

// ---- Viewport and current position ---------------------------------------------------------
void setviewport(int left, int top, int right, int bottom, int clip) {
  if (left < 0 || top < 0 || right > getmaxx() || bottom > getmaxy() || left > right ||
      top > bottom) {
    set_result(grError);
    return;
  }
  screen.viewport = {left, top, right, bottom, clip ? 1 : 0};
  screen.cp_x = screen.cp_y = 0;
}

void getviewsettings(viewporttype* vp) {
  if (vp) *vp = screen.viewport;
}

void clearviewport() {
  const viewporttype& v = screen.viewport;
  for (int y = v.top; y <= v.bottom; ++y) solid_span(y, v.left, v.right, 0, screen_rect());
  screen.cp_x = screen.cp_y = 0;
}

void cleardevice() {
  clear_screen();
  screen.cp_x = screen.cp_y = 0;
}

void moveto(int x, int y) {
  screen.cp_x = x;
  screen.cp_y = y;
}

void moverel(int dx, int dy) {
  screen.cp_x = clamp_to_int(int64_t{screen.cp_x} + dx);
  screen.cp_y = clamp_to_int(int64_t{screen.cp_y} + dy);
}

int getx() { return screen.cp_x; }
int gety() { return screen.cp_y; }

// ---- Settings ------------------------------------------------------------------------------
void setlinestyle(int linestyle, unsigned upattern, int thickness) {
  if (linestyle < SOLID_LINE || linestyle > USERBIT_LINE ||
      (thickness != NORM_WIDTH && thickness != THICK_WIDTH)) {
    set_result(grError);
    return;
  }
  screen.line_style = linestyle;
  screen.user_line_pattern = upattern;
  screen.line_pattern = linestyle == USERBIT_LINE ? static_cast<uint16_t>(upattern & 0xFFFF)
                                                  : line_pattern_bits[static_cast<size_t>(linestyle)];
  screen.thickness = thickness;
}

void getlinesettings(linesettingstype* ls) {
  if (ls) *ls = {screen.line_style, screen.user_line_pattern, screen.thickness};
}

void setwritemode(int mode) {
  if (mode == COPY_PUT || mode == XOR_PUT) screen.write_mode = mode;
}

void setcolor(int color) { screen.colour = color & 15; }
int getcolor() { return screen.colour; }

// As on the EGA and VGA, the background is whatever palette register 0 shows: setting it
// loads register 0 with the colour that index shows in the default palette.
void setbkcolor(int color) {
  if (color < 0 || color > 15) {
    set_result(grError);
    return;
  }
  screen.bk_colour = color;
  screen.palette[0] = default_palette[static_cast<size_t>(color)];
  note_change();
}

int getbkcolor() { return screen.bk_colour; }

void setfillstyle(int pattern, int color) {
  if (pattern < EMPTY_FILL || pattern >= USER_FILL) {
    set_result(grError);
    return;
  }
  screen.fill_style = pattern;
  screen.fill_colour = color & 15;
  screen.fill_bits = fill_pattern_bits[static_cast<size_t>(pattern)];
}

void setfillpattern(const char* upattern, int color) {
  if (!upattern) {
    set_result(grError);
    return;
  }
  std::memcpy(screen.user_fill.data(), upattern, screen.user_fill.size());
  screen.fill_style = USER_FILL;
  screen.fill_colour = color & 15;
  screen.fill_bits = screen.user_fill;
}

void getfillsettings(fillsettingstype* fs) {
  if (fs) *fs = {screen.fill_style, screen.fill_colour};
}

// ---- Palette -------------------------------------------------------------------------------
void setpalette(int colornum, int color) {
  if (colornum < 0 || colornum > 15) {
    set_result(grError);
    return;
  }
  screen.palette[static_cast<size_t>(colornum)] = static_cast<uint8_t>(color & 63);
  note_change();
}

void setrgbpalette(int colornum, int red, int green, int blue) {
  if (colornum < 0 || colornum > 255) {
    set_result(grError);
    return;
  }
  screen.dac[static_cast<size_t>(colornum)] = {static_cast<uint8_t>(red & 63),
                                               static_cast<uint8_t>(green & 63),
                                               static_cast<uint8_t>(blue & 63)};
  note_change();
}

// Entries of -1 leave their register as it is.
void setallpalette(const palettetype* palette) {
  if (!palette) return;
  const int count = std::min<int>(palette->size, 16);
  for (int i = 0; i < count; ++i)
    if (palette->colors[i] != -1) setpalette(i, palette->colors[i]);
}

void getpalette(palettetype* palette) {
  if (!palette) return;
  palette->size = 16;
  for (size_t i = 0; i < 16; ++i) palette->colors[i] = static_cast<signed char>(screen.palette[i]);
}

// ---- The surface as the host and the tests see it -------------------------------------------
const uint8_t* gfx_pixels() { return screen.pixels.data(); }

// 6-bit DAC levels widen to 8 bits by repeating their top bits, so 63 shows as 255.
uint32_t gfx_display_rgb(int index) {
  const auto& rgb = screen.dac[screen.palette[static_cast<size_t>(index & 15)]];
  uint32_t out = 0;
  for (uint8_t level : rgb) out = (out << 8) | static_cast<uint32_t>((level << 2) | (level >> 4));
  return out;
}

uint64_t gfx_change_count() { return screen.change_count; }

bool gfx_graphics_mode() { return screen.graphics_mode; }

void gfx_reset() {
  reset_settings();
  clear_screen();
  screen.graphics_mode = false;
  screen.result = grOk;
}
