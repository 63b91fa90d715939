#include <gtest/gtest.h>

#include "bgi/surface.h"
#include "tests/support/test_case_name.h"

#include <cctype>
#include <ostream>
#include <string>

#include <climits>
#include <vector>

#include "dos/console.h"
#include "host/host_frame.h"

namespace {


// ---- Placement -----------------------------------------------------------------------------

struct FitCase {
  int out_w, out_h;
  HostViewport expected;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.out_w << "x" << c.out_h; }

class HostFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(HostFit, KeepsTheAspectWithWholePixels) {
  const FitCase& c = GetParam();
  HostViewport vp = host_fit(c.out_w, c.out_h);
  EXPECT_EQ(vp.x, c.expected.x);
  EXPECT_EQ(vp.y, c.expected.y);
  EXPECT_EQ(vp.w, c.expected.w);
  EXPECT_EQ(vp.h, c.expected.h);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HostFit, ::testing::Values(
    FitCase{640, 480, {0, 0, 640, 480}},
    FitCase{1280, 960, {0, 0, 1280, 960}},
    FitCase{1920, 1080, {320, 60, 1280, 960}},    // wide: scale 2, bars left and right
    FitCase{800, 600, {80, 60, 640, 480}},        // between scales: 1, centred
    FitCase{1279, 959, {319, 239, 640, 480}},     // one short of scale 2
    FitCase{640, 2000, {0, 760, 640, 480}},       // tall
    FitCase{320, 240, {0, 0, 320, 240}},          // smaller than the image: shrinks
    FitCase{640, 240, {160, 0, 320, 240}},
    FitCase{100, 100000000, {0, 49999962, 100, 75}},  // narrow and absurdly tall
    FitCase{1, 1, {0, 0, 1, 1}},                  // never an empty image
    FitCase{0, -5, {0, 0, 1, 1}}));

struct PointCase {
  int px, py, sx, sy;
};

void PrintTo(const PointCase& c, std::ostream* os) { *os << c.px << "," << c.py; }

class HostToSurface : public ::testing::TestWithParam<PointCase> {};

struct ScreenCase {
  const char* what;
  int w, h;      // the screen's usable area
  int scale;
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.what; }

class HostOpeningScale : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(HostOpeningScale, IsTheLargestThatLeavesRoomForTheFrame) {
  const ScreenCase& c = GetParam();
  EXPECT_EQ(host_opening_scale(c.w, c.h), c.scale) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Screens, HostOpeningScale, ::testing::Values(
    ScreenCase{"1600 x 1200 with a panel", 1600, 1170, 2},
    ScreenCase{"1920 x 1080 with a panel", 1920, 1050, 2},
    ScreenCase{"1366 x 768", 1366, 738, 1},
    ScreenCase{"1280 x 960: 2x would cover it whole", 1280, 960, 1},
    ScreenCase{"2560 x 1440", 2560, 1410, 2},
    ScreenCase{"3840 x 2160", 3840, 2130, 4},
    ScreenCase{"smaller than the image", 600, 400, 1}),
    CaseName());

TEST_P(HostToSurface, UndoesTheScaleAndClamps) {
  const PointCase& c = GetParam();
  HostViewport vp = host_fit(1920, 1080);  // {320, 60, 1280, 960}: scale 2
  int sx = -1, sy = -1;
  host_to_surface(vp, c.px, c.py, &sx, &sy);
  EXPECT_EQ(sx, c.sx);
  EXPECT_EQ(sy, c.sy);
}

INSTANTIATE_TEST_SUITE_P(Points, HostToSurface, ::testing::Values(
    PointCase{320, 60, 0, 0},            // the image's first window pixel
    PointCase{321, 61, 0, 0},            // still inside the first surface pixel
    PointCase{322, 62, 1, 1},
    PointCase{960, 540, 320, 240},       // the middle
    PointCase{1599, 1019, 639, 479},     // the image's last window pixel
    PointCase{0, 0, 0, 0},               // on the bars: the nearest edge
    PointCase{1919, 1079, 639, 479},
    PointCase{100, 500, 0, 220},
    PointCase{-40, 5000, 0, 479},        // outside the window while a button is held
    PointCase{INT_MAX, INT_MIN, 639, 0}));

// Every surface pixel is reached from the window pixels it covers, at any scale: no surface
// column or row is skipped or reached twice over.
TEST(HostToSurfaceScales, EachWindowPixelOfASurfacePixelMapsBackToIt) {
  for (int scale : {1, 2, 3}) {
    HostViewport vp = host_fit(640 * scale + 7, 480 * scale + 3);
    for (int x = 0; x < 640; ++x)
      for (int k = 0; k < scale; ++k) {
        int sx, sy;
        host_to_surface(vp, vp.x + x * scale + k, vp.y + (x % 480) * scale + k, &sx, &sy);
        ASSERT_EQ(sx, x) << "scale " << scale;
        ASSERT_EQ(sy, x % 480) << "scale " << scale;
      }
  }
}

// ---- Frames --------------------------------------------------------------------------------

constexpr int padded_pitch = gfx_width + 3;   // a texture row may be longer than 640
constexpr uint32_t untouched = 0x12345678;

TEST(HostConvertFrame, MapsEachIndexThroughThePaletteAndLeavesThePadding) {
  std::vector<uint8_t> indices(gfx_width * gfx_height, 0);
  for (int i = 0; i < 32; ++i) indices[i] = static_cast<uint8_t>(i);  // 16..31: high bit set
  indices[gfx_width * gfx_height - 1] = 9;
  uint32_t palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = 0xFF000000u | (0x111111u * i);
  std::vector<uint32_t> out(static_cast<size_t>(padded_pitch) * gfx_height, untouched);

  host_convert_frame(indices.data(), palette, out.data(), padded_pitch);

  for (int i = 0; i < 32; ++i) EXPECT_EQ(out[i], palette[i & 15]) << "index " << i;
  EXPECT_EQ(out[32], palette[0]);
  EXPECT_EQ(out[static_cast<size_t>(padded_pitch) * 479 + 639], palette[9]);
  for (int y = 0; y < gfx_height; ++y)
    for (int x = gfx_width; x < padded_pitch; ++x)
      ASSERT_EQ(out[static_cast<size_t>(y) * padded_pitch + x], untouched);
}

TEST(HostTextColour, IsTheCgaPaletteWithBrown) {
  EXPECT_EQ(host_text_colour(0), 0xFF000000u);
  EXPECT_EQ(host_text_colour(1), 0xFF0000AAu);
  EXPECT_EQ(host_text_colour(6), 0xFFAA5500u);   // brown, not dark yellow
  EXPECT_EQ(host_text_colour(14), 0xFFFFFF55u);
  EXPECT_EQ(host_text_colour(15), 0xFFFFFFFFu);
}

// A console with one glyph: 'A' has its leftmost pixel on in every row, the rest of the font
// is blank.
class HostConsoleFrame : public ::testing::Test {
 protected:
  HostConsoleFrame() : out(static_cast<size_t>(padded_pitch) * gfx_height, untouched) {
    for (auto& glyph : font)
      for (uint8_t& row : glyph) row = 0;
    for (uint8_t& row : font[uint8_t{'A'}]) row = 0x80;
    for (ConsoleCell& cell : cells) cell = {' ', 0x07};
  }
  uint32_t at(int x, int y) const { return out[static_cast<size_t>(y) * padded_pitch + x]; }
  void render(HostTextCursor cursor) {
    host_render_console(cells, cursor, font, out.data(), padded_pitch);
  }
  uint8_t font[256][16];
  ConsoleCell cells[console_columns * console_rows];
  std::vector<uint32_t> out;
};

TEST_F(HostConsoleFrame, DrawsGlyphsInTheirColoursBetweenBlackBars) {
  cells[0] = {'A', 0x1E};   // yellow on blue, top left
  render({0, 0, _NOCURSOR, true});
  int top = host_text_top;
  EXPECT_EQ(top, 40);
  EXPECT_EQ(at(0, top), host_text_colour(14));
  EXPECT_EQ(at(1, top), host_text_colour(1));
  EXPECT_EQ(at(0, top + 15), host_text_colour(14));
  EXPECT_EQ(at(8, top), host_text_colour(0));      // the next cell: grey on black, blank
  EXPECT_EQ(at(0, top - 1), host_text_colour(0));  // the bar above
  EXPECT_EQ(at(639, top + 400), host_text_colour(0));  // the bar below
  EXPECT_EQ(at(640, 0), untouched);
}

TEST_F(HostConsoleFrame, BackgroundTakesAllSixteenColours) {
  cells[1] = {' ', 0xF0};   // bright white background
  render({0, 0, _NOCURSOR, true});
  EXPECT_EQ(at(8, host_text_top), host_text_colour(15));
}

struct CursorCase {
  const char* what;
  int type;
  bool on;
  int first_line;   // first scan line of the cell in the cursor colour; 16 = none
};

class HostConsoleCursor : public HostConsoleFrame,
                          public ::testing::WithParamInterface<CursorCase> {};

TEST_P(HostConsoleCursor, ShowsItsShapeInTheTextColour) {
  const CursorCase& c = GetParam();
  cells[console_columns * console_rows - 1] = {' ', 0x1E};
  render({79, 24, c.type, c.on});
  int x = 79 * 8 + 3, top = host_text_top + 24 * 16;
  for (int line = 0; line < 16; ++line)
    EXPECT_EQ(at(x, top + line), host_text_colour(line >= c.first_line ? 14 : 1))
        << c.what << ", line " << line;
}

INSTANTIATE_TEST_SUITE_P(Shapes, HostConsoleCursor, ::testing::Values(
    CursorCase{"normal: the bottom two lines", _NORMALCURSOR, true, 14},
    CursorCase{"solid: the whole cell", _SOLIDCURSOR, true, 0},
    CursorCase{"hidden", _NOCURSOR, true, 16},
    CursorCase{"blinked off", _NORMALCURSOR, false, 16}),
    CaseName());

TEST_F(HostConsoleFrame, CursorOffTheScreenDrawsNothing) {
  for (auto [column, row] : {std::pair{80, 0}, std::pair{-1, 0}, std::pair{0, 25}}) {
    render({column, row, _SOLIDCURSOR, true});
    for (int y = host_text_top; y < host_text_top + 400; ++y)
      for (int x = 0; x < 640; ++x) ASSERT_EQ(at(x, y), host_text_colour(0));
  }
}

// ---- Arrow ---------------------------------------------------------------------------------

TEST(HostArrow, TipAtTheHotSpotAndTransparentAround) {
  std::vector<uint32_t> out(static_cast<size_t>(padded_pitch) * gfx_height, untouched);
  host_draw_arrow(out.data(), padded_pitch, 100, 50);
  auto at = [&](int x, int y) { return out[static_cast<size_t>(y) * padded_pitch + x]; };
  EXPECT_EQ(at(100, 50), 0xFF000000u);     // the tip
  EXPECT_EQ(at(101, 50), untouched);       // beside the tip: the image shows through
  EXPECT_EQ(at(101, 52), 0xFFFFFFFFu);     // the white body
  EXPECT_EQ(at(99, 50), untouched);
  EXPECT_EQ(at(100, 49), untouched);
}

TEST(HostArrow, ClipsAtEveryEdge) {
  std::vector<uint32_t> out(static_cast<size_t>(padded_pitch) * gfx_height, untouched);
  for (auto [x, y] : {std::pair{639, 479}, std::pair{-5, -5}, std::pair{635, 0},
                      std::pair{0, 470}, std::pair{-100, 1000}})
    host_draw_arrow(out.data(), padded_pitch, x, y);
  for (int y = 0; y < gfx_height; ++y)
    for (int x = gfx_width; x < padded_pitch; ++x)
      ASSERT_EQ(out[static_cast<size_t>(y) * padded_pitch + x], untouched) << x << "," << y;
  EXPECT_EQ(out[static_cast<size_t>(479) * padded_pitch + 639], 0xFF000000u);
  EXPECT_EQ(out[0], 0xFF000000u);   // the outline's column at x = -5 + 5 reaches (0, 0)
}

}  // namespace

// ---- Repainting ----------------------------------------------------------------------------
// Both window hosts paint through host_repaint_if_due: when what the frame shows has changed, at
// most 60 frames a second (16667 us apart), and at the text cursor's blinks (114 ms on, 114 ms
// off). The text screen here; its writes are what changes.
namespace {
int paints = 0;
void count_paint(const HostShown&) { ++paints; }
}  // namespace

class HostRepaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx_reset();
    console_init(false);
    paints = 0;
  }
  void TearDown() override { console_init(false); }
  HostRepaint r;
};

TEST_F(HostRepaintTest, PaintsAChangeOnceAndAtMostSixtyFramesASecond) {
  _setcursortype(_NOCURSOR);
  EXPECT_EQ(host_repaint_if_due(r, 1'000'000, count_paint), UINT64_MAX);   // never painted: at once
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(host_repaint_if_due(r, 1'005'000, count_paint), UINT64_MAX);   // nothing new
  EXPECT_EQ(paints, 1);
  cputs("x");
  EXPECT_EQ(host_repaint_if_due(r, 1'010'000, count_paint), 6667u);        // waits for its slot
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(host_repaint_if_due(r, 1'016'667, count_paint), UINT64_MAX);
  EXPECT_EQ(paints, 2);
  r.must_paint = true;                                                     // exposed
  host_repaint_if_due(r, 1'040'000, count_paint);
  EXPECT_EQ(paints, 3);
}

TEST_F(HostRepaintTest, TheTextCursorBlinksEvery114Milliseconds) {
  _setcursortype(_NORMALCURSOR);
  EXPECT_EQ(host_repaint_if_due(r, 228'000 + 14'000, count_paint), 100'000u);  // on; off in 100 ms
  EXPECT_EQ(paints, 1);
  EXPECT_TRUE(r.shown.cursor_on);
  EXPECT_EQ(host_repaint_if_due(r, 342'000, count_paint), 114'000u);          // the blink: off
  EXPECT_EQ(paints, 2);
  EXPECT_FALSE(r.shown.cursor_on);
}
