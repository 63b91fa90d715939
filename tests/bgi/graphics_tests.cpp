// Pixel facts about the graphics surface: every test draws on the off-screen surface and checks
// the pixels inside and outside the expected shape.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bgi/graphics.h"
#include "bgi/surface.h"

namespace {

using pixel_set = std::set<std::pair<int, int>>;

// Checks a drawing library pixel by pixel. Each test gets a surface freshly put into graphics
// mode, calls drawing functions, then compares the raw colour indices with a shape worked out
// separately from plain coordinate arithmetic. The helpers turn the surface into a set of inked
// positions or a full copy, so expected and drawn shapes compare with a single equality. The
// library's state (viewport, colours, styles, position, last error) is global, so it is reset
// before and after each test, and within a test the order of setting calls matters.
class Graphics : public ::testing::Test {
 protected:
  // The reset comes first so that settings left by an earlier test cannot show through. The
  // assertion is fatal, so a failed start skips the test body instead of letting it read a surface
  // that was never set up.
  void SetUp() override {
    gfx_reset();
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), grOk);
  }
  void TearDown() override { gfx_reset(); }

  // Takes screen coordinates and reads the surface directly, row by row, so the viewport plays no
  // part, unlike in getpixel. There is no range check: callers must keep x and y on the screen.
  static uint8_t at(int x, int y) { return gfx_pixels()[y * gfx_width + x]; }
  // Copies the whole surface, so the result keeps its values while later calls go on drawing.
  static std::vector<uint8_t> snapshot() {
    return {gfx_pixels(), gfx_pixels() + gfx_width * gfx_height};
  }
  // Screen positions of every pixel that is not colour 0.
  static pixel_set inked() {
    pixel_set out;
    for (int y = 0; y < gfx_height; ++y)
      for (int x = 0; x < gfx_width; ++x)
        if (at(x, y)) out.insert({x, y});
    return out;
  }
  // Both corners are inclusive, so box(0, 0, 3, 3) holds 16 positions. With left greater than
  // right, or top greater than bottom, the set is empty.
  static pixel_set box(int left, int top, int right, int bottom) {
    pixel_set out;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) out.insert({x, y});
    return out;
  }
  // Each corner is inserted twice, by a horizontal and a vertical loop, and the set keeps one of
  // them. For 10,10 - 13,12 that gives 4 + 4 + 3 + 3 - 4 = 10 positions.
  static pixel_set outline(int left, int top, int right, int bottom) {
    pixel_set out;
    for (int x = left; x <= right; ++x) out.insert({x, top}), out.insert({x, bottom});
    for (int y = top; y <= bottom; ++y) out.insert({left, y}), out.insert({right, y});
    return out;
  }
  // Models clipping by plain filtering of an unclipped shape, with inclusive edges. Tests compare
  // the library's own clipping with this.
  static pixel_set inside(const pixel_set& s, int left, int top, int right, int bottom) {
    pixel_set out;
    for (auto p : s)
      if (p.first >= left && p.first <= right && p.second >= top && p.second <= bottom) out.insert(p);
    return out;
  }
  static pixel_set shifted(const pixel_set& s, int dx, int dy) {
    pixel_set out;
    for (auto p : s) out.insert({p.first + dx, p.second + dy});
    return out;
  }
  // Returns the pixels of a line in full-screen coordinates, drawn with the current colour, style
  // and write mode. It erases the surface before and after, and leaves the viewport at full
  // screen, so a caller must set its own viewport after this call, not before.
  static pixel_set line_pixels(int x1, int y1, int x2, int y2) {
    cleardevice();
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    line(x1, y1, x2, y2);
    pixel_set out = inked();
    cleardevice();
    return out;
  }
};

// Two points. The line tests read them as end points; the rectangle and block tests read the same
// four numbers as opposite corners.
struct segment { int x1, y1, x2, y2; };

// ---- Start and stop ------------------------------------------------------------------------

TEST_F(Graphics, DetectionChoosesTheVgaAt640x480In16Colours) {
  // Undoes the start made in SetUp, so the checks below see the change from no graphics mode to
  // graphics mode.
  gfx_reset();
  EXPECT_FALSE(gfx_graphics_mode());
  int driver = DETECT, mode = 0;
  initgraph(&driver, &mode, nullptr);
  EXPECT_EQ(graphresult(), grOk);
  EXPECT_EQ(driver, VGA);
  EXPECT_EQ(mode, VGAHI);
  EXPECT_TRUE(gfx_graphics_mode());
  EXPECT_EQ(getmaxx(), 639);
  EXPECT_EQ(getmaxy(), 479);
  EXPECT_EQ(getmaxcolor(), 15);
  // Leaves graphics mode without closing the library: setgraphmode can enter it again with no
  // second initgraph.
  restorecrtmode();
  EXPECT_FALSE(gfx_graphics_mode());
  setgraphmode(VGAHI);
  EXPECT_TRUE(gfx_graphics_mode());
  closegraph();
  EXPECT_FALSE(gfx_graphics_mode());
}

TEST_F(Graphics, AnUnknownDriverIsReportedWithTheLibrarysMessage) {
  gfx_reset();
  int driver = 7, mode = 0;
  initgraph(&driver, &mode, "");
  // The code is read once and kept, because reading it also clears it. A second call in place of
  // the variable would give grOk, which the last check of this test relies on.
  const int result = graphresult();
  EXPECT_EQ(result, grInvalidDriver);
  EXPECT_FALSE(gfx_graphics_mode());
  EXPECT_STREQ(grapherrormsg(result), "Invalid device driver file");
  EXPECT_STREQ(grapherrormsg(grNotDetected), "Graphics hardware not detected");
  EXPECT_STREQ(grapherrormsg(grOk), "No error");
  EXPECT_EQ(graphresult(), grOk) << "graphresult resets the error";
}

TEST_F(Graphics, TheLinkedInDriverAndFontRegister) {
  EXPECT_GE(registerfarbgidriver(EGAVGA_driver_far), 0);
  EXPECT_GE(registerfarbgifont(small_font_far), 0);
  EXPECT_EQ(graphresult(), grOk);
  // A buffer that is not a driver must be refused in two ways: a negative return value and an
  // error code left for graphresult.
  char other[16] = {};
  EXPECT_LT(registerfarbgidriver(other), 0);
  EXPECT_EQ(graphresult(), grInvalidDriver);
}

TEST_F(Graphics, InitgraphLeavesTheDefaultSettingsAndABlankScreen) {
  // Colour, pixels and viewport are first moved away from their defaults, so the second initgraph
  // has something to undo. Without this the checks would pass even if initgraph reset nothing.
  setcolor(3);
  bar(0, 0, 10, 10);
  setviewport(5, 5, 20, 20, 0);
  int driver = DETECT, mode = 0;
  initgraph(&driver, &mode, "");
  EXPECT_TRUE(inked().empty());
  EXPECT_EQ(getcolor(), 15);
  viewporttype vp{};
  getviewsettings(&vp);
  EXPECT_EQ(vp.left, 0);
  EXPECT_EQ(vp.right, 639);
  EXPECT_EQ(vp.bottom, 479);
  EXPECT_EQ(vp.clip, 1);
  textsettingstype ts{};
  gettextsettings(&ts);
  EXPECT_EQ(ts.font, DEFAULT_FONT);
  EXPECT_EQ(ts.charsize, 1);
  EXPECT_EQ(ts.horiz, LEFT_TEXT);
  EXPECT_EQ(ts.vert, TOP_TEXT);
}

// ---- Viewport and current position ---------------------------------------------------------

TEST_F(Graphics, ViewportCoordinatesAreRelativeToItsCorner) {
  setviewport(100, 50, 200, 150, 1);
  putpixel(0, 0, 4);
  // The viewport runs from 100 to 200 and from 50 to 150 inclusive, so relative (100, 100) is its
  // last pixel, screen (200, 150), and is still drawn.
  putpixel(100, 100, 5);
  EXPECT_EQ(at(100, 50), 4);
  EXPECT_EQ(at(200, 150), 5);
  EXPECT_EQ(getpixel(0, 0), 4u);
  EXPECT_EQ(inked().size(), 2u);
}

TEST_F(Graphics, AnInvalidViewportIsRefusedAndTheOldOneKept) {
  setviewport(10, 10, 20, 20, 1);
  // One broken rule per entry: left below 0, right one past 639, bottom one past 479, left beyond
  // right, top beyond bottom.
  const std::array<viewporttype, 5> bad = {{{-1, 0, 10, 10, 1}, {0, 0, 640, 10, 1},
                                            {0, 0, 10, 480, 1}, {30, 0, 10, 10, 1},
                                            {0, 30, 10, 10, 1}}};
  for (const auto& v : bad) {
    setviewport(v.left, v.top, v.right, v.bottom, v.clip);
    EXPECT_EQ(graphresult(), grError);
    viewporttype now{};
    getviewsettings(&now);
    EXPECT_EQ(now.left, 10);
    EXPECT_EQ(now.right, 20);
  }
}

// The screen is filled with 9 first, so pixels cleared to 0 stand out from those that must stay.
// The bounds are inclusive: columns 10 to 30 and rows 20 to 40 go blank.
TEST_F(Graphics, ClearviewportBlanksOnlyTheViewportAndHomesThePosition) {
  setfillstyle(SOLID_FILL, 9);
  bar(0, 0, 639, 479);
  setviewport(10, 20, 30, 40, 1);
  moveto(5, 5);
  clearviewport();
  EXPECT_EQ(getx(), 0);
  EXPECT_EQ(gety(), 0);
  for (int y = 0; y < gfx_height; ++y)
    for (int x = 0; x < gfx_width; ++x) {
      const bool in = x >= 10 && x <= 30 && y >= 20 && y <= 40;
      ASSERT_EQ(at(x, y), in ? 0 : 9) << x << "," << y;
    }
}

TEST_F(Graphics, RelativeMovesAndLinesUpdateThePosition) {
  moveto(10, 10);
  moverel(5, -3);
  EXPECT_EQ(getx(), 15);
  EXPECT_EQ(gety(), 7);
  lineto(20, 7);
  EXPECT_EQ(getx(), 20);
  linerel(0, 5);
  EXPECT_EQ(gety(), 12);
  // The position after moverel is (15, 7), so the path runs right to (20, 7) and then down to (20,
  // 12). The two parts share the corner, which leaves 6 + 6 - 1 = 11 pixels.
  EXPECT_EQ(inked(), []{
    pixel_set s;
    for (int x = 15; x <= 20; ++x) s.insert({x, 7});
    for (int y = 7; y <= 12; ++y) s.insert({20, y});
    return s;
  }());
  // Adding 10 to INT_MAX - 1 does not fit an int. The position must stop at the limit, and
  // likewise at INT_MIN on the way down, instead of wrapping to the other side.
  moveto(INT_MAX - 1, INT_MIN + 1);
  moverel(10, -10);
  EXPECT_EQ(getx(), INT_MAX);
  EXPECT_EQ(gety(), INT_MIN);
}

// ---- Lines ---------------------------------------------------------------------------------

TEST_F(Graphics, EndPointsAreInclusive) {
  line(0, 0, 3, 0);
  EXPECT_EQ(inked(), box(0, 0, 3, 0));
  cleardevice();
  bar(0, 0, 3, 3);
  EXPECT_EQ(inked(), box(0, 0, 3, 3));
  cleardevice();
  rectangle(10, 10, 13, 12);
  EXPECT_EQ(inked(), outline(10, 10, 13, 12));
  cleardevice();
  line(5, 5, 5, 5);
  EXPECT_EQ(inked(), box(5, 5, 5, 5));
}

TEST_F(Graphics, ALineCoversTheSamePixelsInEitherDirection) {
  // Shallow, steep, leftward and rising lines, plus slopes of exactly one half. In 0,0 - 2,1 the
  // middle pixel lies halfway between two rows, so the rounding of ties must not depend on which
  // end is given first.
  const std::array<segment, 8> cases = {{{0, 0, 7, 3},   {10, 10, 13, 30}, {50, 5, 3, 9},
                                         {0, 0, 2, 1},   {100, 100, 101, 300},
                                         {5, 40, 40, 5}, {0, 0, 6, 3}, {320, 10, 330, 15}}};
  for (const segment& s : cases) {
    SCOPED_TRACE(testing::Message() << s.x1 << "," << s.y1 << " - " << s.x2 << "," << s.y2);
    const pixel_set forward = line_pixels(s.x1, s.y1, s.x2, s.y2);
    EXPECT_EQ(forward, line_pixels(s.x2, s.y2, s.x1, s.y1));
    // A line takes one pixel per step along its longer axis, both ends included: 10,10 - 13,30
    // gives max(3, 20) + 1 = 21.
    const int length = std::max(std::abs(s.x2 - s.x1), std::abs(s.y2 - s.y1)) + 1;
    EXPECT_EQ(forward.size(), static_cast<size_t>(length)) << "one pixel per major step";
    EXPECT_TRUE(forward.count({s.x1, s.y1}) && forward.count({s.x2, s.y2}));
  }
}

TEST_F(Graphics, DashedLinesFollowThePatternFromTheirStartInEitherDirection) {
  setlinestyle(DASHED_LINE, 0, NORM_WIDTH);
  line(0, 0, 31, 0);
  pixel_set expected;
  // The pattern's highest bit belongs to x = 0 and the pattern repeats every 16 pixels. 0xF8F8 is
  // 11111000 twice, so x = 0 to 4 is inked, 5 to 7 is blank, 8 to 12 is inked, and so on.
  for (int x = 0; x < 32; ++x)
    if (0xF8F8 & (0x8000 >> (x & 15))) expected.insert({x, 0});
  EXPECT_EQ(inked(), expected);
  cleardevice();
  // Swapping the ends must not move the dashes. Counting the pattern from x = 31 would ink 31 down
  // to 27, while the expected set leaves 29 to 31 blank.
  line(31, 0, 0, 0);
  EXPECT_EQ(inked(), expected);
  cleardevice();
  // Only the first and last bits are set, so x = 0 and x = 15 are inked. The line is 17 pixels
  // long to show the pattern starting again at x = 16.
  setlinestyle(USERBIT_LINE, 0x8001, NORM_WIDTH);
  line(0, 5, 16, 5);
  EXPECT_EQ(inked(), (pixel_set{{0, 5}, {15, 5}, {16, 5}}));
}

TEST_F(Graphics, ThickLinesAreThreePixelsAcross) {
  setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
  // The extra width goes one pixel to each side of the line, rows 9 to 11 here. The length does
  // not grow: the ends stay at 10 and 20.
  line(10, 10, 20, 10);
  EXPECT_EQ(inked(), box(10, 9, 20, 11));
  cleardevice();
  line(30, 10, 30, 20);
  EXPECT_EQ(inked(), box(29, 10, 31, 20));
}

TEST_F(Graphics, ClippingNeverChangesWhichPixelsALineCoversInTheViewport) {
  const int left = 100, top = 100, right = 199, bottom = 149;
  // End points are in screen coordinates, with the viewport at 100-199 by 100-149, so the same
  // numbers serve for the unclipped line and, after subtracting the corner, for the clipped one.
  const std::array<segment, 10> cases = {{
      {50, 120, 250, 130},   // through the left and right edges
      {150, 20, 160, 300},   // through the top and bottom edges
      {90, 90, 210, 160},    // corner to corner, outside both
      {150, 125, 80, 60},    // from inside out through the top left
      {150, 125, 400, 140},  // from inside out through the right
      {150, 125, 155, 479},  // from inside out through the bottom
      {0, 0, 639, 479},      // the screen's diagonal
      {99, 0, 99, 479},      // just left of the viewport: nothing
      {0, 150, 639, 150},    // just below: nothing
      {-5000, 101, 5000, 148},
  }};
  for (const segment& s : cases) {
    SCOPED_TRACE(testing::Message() << s.x1 << "," << s.y1 << " - " << s.x2 << "," << s.y2);
    // This has to come before setviewport, because line_pixels resets the viewport and clears the
    // surface.
    const pixel_set full = line_pixels(s.x1, s.y1, s.x2, s.y2);
    setviewport(left, top, right, bottom, 1);
    // Subtracting the corner puts the line back on the same screen path. If clipping moved an end
    // to the edge and started rounding afresh from there, some pixels would shift by one and
    // differ from the filtered full line.
    line(s.x1 - left, s.y1 - top, s.x2 - left, s.y2 - top);
    EXPECT_EQ(inked(), inside(full, left, top, right, bottom));
    cleardevice();
  }
}

TEST_F(Graphics, WithClippingOffOnlyTheScreenClips) {
  setviewport(100, 100, 199, 149, 0);
  // The viewport still offsets the coordinates: row 10 becomes 110, and the line covers x from
  // -100 to 800. With clipping off it runs past the viewport on both sides and is cut at 0 and
  // 639.
  line(-200, 10, 700, 10);
  EXPECT_EQ(inked(), box(0, 110, 639, 110));
}

TEST_F(Graphics, RectanglesAreClippedAtEveryViewportEdge) {
  const int left = 200, top = 200, right = 299, bottom = 259;
  // The first four each cross one edge: left, top, right, bottom. The fifth encloses the whole
  // viewport, so nothing of its outline may show; the sixth fits the 100 x 60 viewport exactly and
  // must show completely.
  const std::array<segment, 6> cases = {{{-10, 10, 50, 40},  {10, -10, 50, 40},
                                         {50, 10, 150, 40},  {10, 20, 50, 100},
                                         {-10, -10, 110, 70}, {0, 0, 99, 59}}};
  for (const segment& r : cases) {
    SCOPED_TRACE(testing::Message() << r.x1 << "," << r.y1 << " - " << r.x2 << "," << r.y2);
    setviewport(left, top, right, bottom, 1);
    rectangle(r.x1, r.y1, r.x2, r.y2);
    const pixel_set expected =
        inside(outline(r.x1 + left, r.y1 + top, r.x2 + left, r.y2 + top), left, top, right, bottom);
    EXPECT_EQ(inked(), expected);
    cleardevice();
  }
}

TEST_F(Graphics, HugeCoordinatesAreClippedWithoutFault) {
  // The distance between these ends is 2 to the power 32 minus 1, more than an int can hold, so
  // the arithmetic behind the line needs a wider type.
  line(INT_MIN, 0, INT_MAX, 0);
  EXPECT_EQ(inked(), box(0, 0, 639, 0));
  cleardevice();
  line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);  // the diagonal x == y
  pixel_set diagonal;
  for (int i = 0; i < 480; ++i) diagonal.insert({i, i});
  EXPECT_EQ(inked(), diagonal);
  cleardevice();
  line(0, INT_MAX, 0, INT_MIN);
  EXPECT_EQ(inked(), box(0, 0, 0, 479));
  cleardevice();
  // Lines of slope 1/2 through the origin cover the same pixels on screen however far away
  // their ends are.
  line(-1000, -500, 1000, 500);
  const pixel_set near_ends = inked();
  EXPECT_EQ(near_ends.size(), 640u);
  // Both distances are even, so halving them is exact and the slope stays at one half. The pixels
  // must then match those of the nearby ends, one for each of the 640 columns.
  for (int far : {1000000, 1 << 30}) {
    cleardevice();
    line(-far, -far / 2, far, far / 2);
    EXPECT_EQ(inked(), near_ends) << far;
  }
  cleardevice();
  // From here on, the calls are checked for staying within the viewport, not for what they draw in
  // it. The margin of 10 pixels on each side is where a stray write would show up.
  setviewport(10, 10, 629, 469, 1);
  // Pairs of x and y, making four vertices at the extreme corners. The edges cross each other and
  // span the whole int range.
  const int big[] = {INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MIN, INT_MIN, INT_MAX, INT_MAX};
  rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  bar(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  bar3d(INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, 1);
  drawpoly(4, big);
  fillpoly(4, big);
  moveto(INT_MAX, INT_MAX);
  lineto(INT_MIN, INT_MIN);
  linerel(INT_MIN, INT_MAX);
  putpixel(INT_MIN, INT_MAX, 3);
  EXPECT_EQ(getpixel(INT_MIN, INT_MAX), 0u);
  outtextxy(INT_MAX, INT_MIN, "text");
  outtextxy(INT_MIN, 5, "text");
  settextstyle(SMALL_FONT, HORIZ_DIR, 4);
  outtextxy(INT_MAX - 3, INT_MAX - 3, "text");
  floodfill(INT_MIN, INT_MIN, 15);
  std::vector<uint8_t> block(imagesize(0, 0, 15, 15));
  // The block still measures 16 x 16, like the one the buffer was sized for, although it lies at
  // the very end of the int range and off the screen.
  getimage(INT_MAX - 15, INT_MAX - 15, INT_MAX, INT_MAX, block.data());
  putimage(INT_MAX, INT_MIN, block.data(), COPY_PUT);
  putimage(INT_MIN, INT_MAX, block.data(), XOR_PUT);
  EXPECT_EQ(imagesize(INT_MIN, INT_MIN, INT_MAX, INT_MAX), 0xFFFFu);
  for (int y = 0; y < gfx_height; ++y)
    for (int x = 0; x < gfx_width; ++x) {
      const bool outside = x < 10 || x > 629 || y < 10 || y > 469;
      ASSERT_TRUE(!outside || at(x, y) == 0) << x << "," << y;
    }
}

TEST_F(Graphics, ExclusiveOrDrawnTwiceRestoresTheScreen) {
  // A hatched background puts two different colours under the shapes, so restoring the screen
  // means bringing back both, not just a uniform fill.
  setfillstyle(XHATCH_FILL, 3);
  bar(0, 0, 639, 479);
  const std::vector<uint8_t> before = snapshot();
  setwritemode(XOR_PUT);
  setcolor(15);
  const int closed[] = {50, 50, 150, 60, 120, 140, 50, 50};
  for (int style : {SOLID_LINE, DASHED_LINE}) {
    setlinestyle(style, 0, NORM_WIDTH);
    // Exclusive or with the same value twice gives the original back. The second pass flips each
    // pixel as often as the first did, so this holds even where the shapes cross one another.
    for (int pass = 0; pass < 2; ++pass) {
      rectangle(100, 100, 300, 200);
      line(0, 0, 639, 479);
      drawpoly(4, closed);
    }
    EXPECT_EQ(snapshot(), before) << "style " << style;
  }
}

TEST_F(Graphics, AnExclusiveOrRectangleDrawsEveryOutlinePixelOnce) {
  setwritemode(XOR_PUT);
  // A pixel drawn twice in this mode returns to 0 and would be missing from the set. The four
  // corners belong to two sides each, so they show whether the sides are drawn without overlap.
  rectangle(10, 10, 40, 30);
  EXPECT_EQ(inked(), outline(10, 10, 40, 30));
  cleardevice();
  // The last point repeats the first, which makes three lines with three shared vertices. The same
  // polygon drawn in copy mode, where drawing twice does no harm, supplies the expected set.
  const int closed[] = {50, 50, 90, 50, 90, 80, 50, 50};
  drawpoly(4, closed);
  setwritemode(COPY_PUT);
  const pixel_set xor_drawn = inked();
  cleardevice();
  drawpoly(4, closed);
  EXPECT_EQ(xor_drawn, inked()) << "no vertex cancels itself";
}

// ---- Filling -------------------------------------------------------------------------------

TEST_F(Graphics, BarFillsWithoutAnOutlineAndEmptyFillPaintsTheBackground) {
  setcolor(4);
  setfillstyle(SOLID_FILL, 2);
  bar(30, 20, 10, 40);  // corners in either order
  for (auto p : box(10, 20, 30, 40)) ASSERT_EQ(at(p.first, p.second), 2);
  // All 441 positions of the box were found in colour 2. An equal count of inked pixels then
  // proves there is nothing outside it, and so no outline in colour 4.
  EXPECT_EQ(inked().size(), box(10, 20, 30, 40).size());
  // The fill colour 2 has no effect with this style: the bar paints colour 0 over what was there,
  // so it still changes the screen.
  setfillstyle(EMPTY_FILL, 2);
  bar(15, 25, 20, 30);
  for (auto p : box(15, 25, 20, 30)) ASSERT_EQ(at(p.first, p.second), 0);
}

TEST_F(Graphics, Bar3dWithoutDepthIsAnOutlinedFill) {
  // A base of 7 tells untouched pixels apart from both the outline (1) and the fill (14), which a
  // blank screen would do less clearly.
  setfillstyle(SOLID_FILL, 7);
  bar(0, 0, 639, 479);
  setcolor(1);
  setfillstyle(SOLID_FILL, 14);
  bar3d(10, 20, 50, 40, 0, 0);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 70; ++x) {
      const bool on_outline = (x == 10 || x == 50) && y >= 20 && y <= 40;
      const bool on_top_bottom = (y == 20 || y == 40) && x >= 10 && x <= 50;
      const bool in = x > 10 && x < 50 && y > 20 && y < 40;
      const int expected = on_outline || on_top_bottom ? 1 : in ? 14 : 7;
      ASSERT_EQ(at(x, y), expected) << x << "," << y;
    }
}

TEST_F(Graphics, Bar3dWithDepthAddsTheSideAndTop) {
  setcolor(2);
  setfillstyle(EMPTY_FILL, 0);
  bar3d(10, 20, 30, 40, 5, 1);
  // The depth runs 5 pixels right and 5 up. The front corner (30, 40) therefore leads to (35, 35),
  // passing (33, 37) after three steps, and the front corner (10, 20) leads to (15, 15).
  EXPECT_EQ(at(35, 35), 2) << "back edge of the side";
  EXPECT_EQ(at(33, 37), 2) << "bottom receding edge";
  EXPECT_EQ(at(15, 15), 2) << "back edge of the top";
  cleardevice();
  bar3d(10, 20, 30, 40, 5, 0);
  EXPECT_EQ(at(15, 15), 0) << "no top without topflag";
  EXPECT_EQ(at(35, 30), 2);
}

TEST_F(Graphics, FillPatternsAreAlignedToTheScreenInAnyViewport) {
  // 0xAA is 170, which does not fit a signed char, and a braced list refuses such a narrowing. The
  // character escape avoids that; 0x55 fits as it is.
  const char stipple[8] = {'\xAA', 0x55, '\xAA', 0x55, '\xAA', 0x55, '\xAA', 0x55};
  // A null user pattern selects the built-in style. The rows hold the expected bits in both cases,
  // with the highest bit at the left.
  struct fill_case { int style; const char* user; std::array<uint8_t, 8> rows; };
  const std::array<fill_case, 3> cases = {{
      {USER_FILL, stipple, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}},
      {XHATCH_FILL, nullptr, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}},
      {LTSLASH_FILL, nullptr, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}},
  }};
  // Apart from the first, the origins are not multiples of 8, so a pattern counted from the
  // viewport's corner would come out shifted.
  const std::array<std::pair<int, int>, 3> origins = {{{0, 0}, {13, 7}, {101, 203}}};
  for (const auto& c : cases) {
    for (auto [ox, oy] : origins) {
      SCOPED_TRACE(testing::Message() << "style " << c.style << " viewport at " << ox << "," << oy);
      cleardevice();
      setviewport(ox, oy, ox + 40, oy + 30, 1);
      if (c.user) {
        setfillpattern(c.user, 5);
      } else {
        setfillstyle(c.style, 5);
      }
      bar(0, 0, 40, 30);
      for (int y = oy; y <= oy + 30; ++y)
        for (int x = ox; x <= ox + 40; ++x) {
          // Row and bit are chosen by screen position. At (13, 7) the stipple uses row 7, 0x55,
          // and bit 0x80 >> 5 = 0x04, which is set, so the viewport's first pixel gets colour 5.
          const bool set = c.rows[static_cast<size_t>(y & 7)] & (0x80 >> (x & 7));
          ASSERT_EQ(at(x, y), set ? 5 : 0) << x << "," << y;
        }
    }
  }
}

TEST_F(Graphics, FillpolyFillsTheInteriorAndOutlinesIt) {
  setcolor(4);
  setfillstyle(SOLID_FILL, 15);
  const int square[] = {10, 10, 20, 10, 20, 20, 10, 20};  // not closed: fillpoly closes it
  fillpoly(4, square);
  for (int y = 5; y < 25; ++y)
    for (int x = 5; x < 25; ++x) {
      const bool edge = (x == 10 || x == 20 || y == 10 || y == 20) && x >= 10 && x <= 20 &&
                        y >= 10 && y <= 20;
      const bool in = x > 10 && x < 20 && y > 10 && y < 20;
      ASSERT_EQ(at(x, y), edge ? 4 : in ? 15 : 0) << x << "," << y;
    }
}

TEST_F(Graphics, FillpolyFillsAnArrowWithoutLeaks) {
  // The outline is drawn in the background colour, so the inked set holds only fill pixels, and a
  // fill running over its own outline would be visible.
  setcolor(0);
  setfillstyle(SOLID_FILL, 15);
  const int arrow[] = {100, 100, 100, 116, 104, 112, 108, 120, 111, 118, 107, 110, 113, 110};
  fillpoly(7, arrow);
  EXPECT_EQ(at(101, 105), 15) << "inside the head";
  EXPECT_EQ(at(109, 118), 15) << "inside the tail";
  EXPECT_EQ(at(100, 100), 0) << "the tip is outlined";
  EXPECT_EQ(at(105, 102), 0) << "outlined edge";
  // The limits are the smallest and largest vertex coordinates, so a fill line that escapes
  // sideways or downwards is caught here.
  for (auto p : inked()) {
    EXPECT_GE(p.first, 100);
    EXPECT_LE(p.first, 113);
    EXPECT_GE(p.second, 100);
    EXPECT_LE(p.second, 120);
  }
  EXPECT_EQ(at(104, 118), 0) << "the notch between head and tail stays empty";
}

TEST_F(Graphics, FloodfillStopsAtItsBorderColour) {
  setcolor(4);
  rectangle(10, 10, 50, 40);
  setcolor(2);
  line(30, 11, 30, 39);  // another colour inside: filled over, not a border
  setfillstyle(SOLID_FILL, 9);
  // The seed lies left of the line at x = 30. The right half can only turn 9 if the fill passes
  // over that line, since only colour 4 stops it.
  floodfill(20, 20, 4);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 70; ++x) {
      const bool border = outline(10, 10, 50, 40).count({x, y}) > 0;
      const bool in = x > 10 && x < 50 && y > 10 && y < 40;
      ASSERT_EQ(at(x, y), border ? 4 : in ? 9 : 0) << x << "," << y;
    }
}

TEST_F(Graphics, FloodfillDoesNotLeakThroughADiagonalBorder) {
  setcolor(4);
  // Neighbouring pixels of this line touch only at their corners. A fill that also stepped
  // diagonally would slip between them, from (k + 1, k) to (k, k + 1); one that moves only
  // sideways and up or down cannot.
  line(0, 0, 479, 479);  // cuts the screen in two, corner to bottom edge
  setfillstyle(SOLID_FILL, 9);
  floodfill(300, 10, 4);  // above the diagonal
  EXPECT_EQ(at(10, 300), 0) << "below the diagonal stays empty";
  // The tightest spots on the filled side: one beside the first pixel of the line, one beside its
  // last, and one in the bottom row past its end.
  EXPECT_EQ(at(1, 0), 9);
  EXPECT_EQ(at(600, 479), 9);
  EXPECT_EQ(at(479, 478), 9);
}

TEST_F(Graphics, FloodfillStopsAtTheViewportAndAtABorderSeed) {
  setviewport(100, 100, 199, 149, 1);
  setfillstyle(SOLID_FILL, 6);
  // Nothing on the screen has the border colour 4, so only the viewport limits the fill, which
  // covers its full 100 x 50 pixels.
  floodfill(10, 10, 4);
  EXPECT_EQ(inked(), box(100, 100, 199, 149));
  setviewport(0, 0, 639, 479, 1);
  cleardevice();
  setcolor(4);
  rectangle(10, 10, 20, 20);
  const std::vector<uint8_t> before = snapshot();
  floodfill(10, 15, 4);  // the seed is on the border
  floodfill(-5, 15, 4);  // the seed is off the viewport
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Graphics, FloodfillReachesTheEndOfAWindingRegion) {
  // A corridor that snakes through every other row of the screen: a recursive fill would run
  // out of stack long before its end.
  setcolor(1);
  // Walls stand on the even rows. Those with y % 4 equal to 2 leave a gap at x = 0, the others at
  // x = 639, so the way down crosses the full width between one gap and the next.
  for (int y = 2; y < gfx_height; y += 2) line(y % 4 ? 1 : 0, y, y % 4 ? 639 : 638, y);
  setfillstyle(SOLID_FILL, 9);
  floodfill(0, 0, 1);
  EXPECT_EQ(at(320, 479), 9);
  EXPECT_EQ(at(320, 477), 9);
  EXPECT_EQ(at(639, 476), 9) << "the gaps between rows are part of it";
}

TEST_F(Graphics, FloodfillPaintsItsPatternEvenInTheBorderColour) {
  // The pattern's set bits are painted in the border colour itself; the region is still the
  // one found before painting.
  setcolor(4);
  rectangle(20, 20, 60, 50);
  const char stipple[8] = {'\xAA', 0x55, '\xAA', 0x55, '\xAA', 0x55, '\xAA', 0x55};
  setfillpattern(stipple, 4);
  floodfill(40, 30, 4);
  // Even rows use 0xAA, which sets even columns; odd rows use 0x55, which sets odd ones. A pixel
  // is therefore painted 4 where x + y is even and 0 elsewhere.
  for (int y = 21; y < 50; ++y)
    for (int x = 21; x < 60; ++x) ASSERT_EQ(at(x, y), (x + y) % 2 ? 0 : 4) << x << "," << y;
  EXPECT_EQ(at(10, 10), 0);
}

// ---- Pixels and saved blocks ---------------------------------------------------------------

TEST_F(Graphics, ImagesizeIsTheFourPlaneSize) {
  struct size_case { int left, top, right, bottom; unsigned bytes; };
  // The size is 6 bytes of header plus 4 planes of whole bytes per row. For 640 x 60 that is 6 + 4
  // * 80 * 60 = 19206; for 204 rows, 65286. All 480 rows would take 153606, so 0xFFFF is returned
  // instead.
  const std::array<size_case, 7> cases = {{
      {0, 0, 0, 0, 10},           // 1 x 1: header and one byte per plane
      {0, 0, 7, 0, 10},           // 8 pixels still one byte per plane
      {0, 0, 8, 0, 14},           // 9 pixels need two
      {7, 9, 0, 0, 6 + 4 * 10},   // corners in either order
      {0, 1, 639, 60, 19206},     // a full-width strip of 60 rows
      {0, 0, 639, 203, 65286},    // just under 64 K
      {0, 0, 639, 479, 0xFFFF},   // the whole screen does not fit 16 bits
  }};
  for (const auto& c : cases)
    EXPECT_EQ(imagesize(c.left, c.top, c.right, c.bottom), c.bytes)
        << c.left << "," << c.top << " - " << c.right << "," << c.bottom;
  int w = -1, h = -1;
  std::vector<uint8_t> block(imagesize(0, 0, 30, 9));
  getimage(0, 0, 30, 9, block.data());
  gfx_image_extents(block.data(), &w, &h);
  // The extents are stored as width and height minus one: a block of 31 x 10 pixels reports 30 and
  // 9.
  EXPECT_EQ(w, 30);
  EXPECT_EQ(h, 9);
}

TEST_F(Graphics, GetimageAndPutimageRoundTripAtTheScreenEdges) {
  // Neighbours differ by 7 across and by 3 down, modulo 16, so a block put back even one pixel off
  // changes the screen.
  for (int y = 0; y < gfx_height; ++y)
    for (int x = 0; x < gfx_width; ++x) putpixel(x, y, (x * 7 + y * 3) % 16);
  const std::vector<uint8_t> screen = snapshot();
  // The narrow blocks are 21 pixels wide, which is not a whole number of bytes, and two of them
  // start at x = 619, which is not a multiple of 8. The last one spans full rows.
  const std::array<segment, 5> blocks = {{{0, 0, 20, 9}, {619, 0, 639, 9}, {0, 470, 20, 479},
                                          {619, 470, 639, 479}, {0, 420, 639, 479}}};
  for (const segment& b : blocks) {
    SCOPED_TRACE(testing::Message() << b.x1 << "," << b.y1 << " - " << b.x2 << "," << b.y2);
    std::vector<uint8_t> saved(imagesize(b.x1, b.y1, b.x2, b.y2));
    getimage(b.x1, b.y1, b.x2, b.y2, saved.data());
    // Blanking the area first means the pixels can only come back through putimage.
    setfillstyle(SOLID_FILL, 0);
    bar(b.x1, b.y1, b.x2, b.y2);
    putimage(b.x1, b.y1, saved.data(), COPY_PUT);
    EXPECT_EQ(snapshot(), screen);
  }
}

TEST_F(Graphics, APutPartlyOutsideIsClippedToTheViewport) {
  // The colours run from 1 to 15 and never reach 0, so a lost block pixel cannot pass for
  // background.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) putpixel(x, y, 1 + (x + y) % 15);
  std::vector<uint8_t> saved(imagesize(0, 0, 15, 15));
  getimage(0, 0, 15, 15, saved.data());
  struct put_case { int x, y; };
  // The viewport is 100 x 50 and the block 16 x 16, so -8, 92 and 42 each leave 8 columns or rows
  // visible. The values -7 and 91 leave 9, which puts the cut in the middle of a byte.
  const std::array<put_case, 8> cases = {
      {{-8, 10}, {10, -8}, {92, 10}, {10, 42}, {-8, -8}, {92, 42}, {-7, 3}, {91, 43}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "put at " << c.x << "," << c.y);
    cleardevice();
    setviewport(200, 200, 299, 249, 1);
    putimage(c.x, c.y, saved.data(), COPY_PUT);
    setviewport(0, 0, 639, 479, 1);
    for (int y = 0; y < gfx_height; ++y)
      for (int x = 0; x < gfx_width; ++x) {
        // Position within the block. With a put at x = -8, screen column 200 shows block column 8:
        // clipping must skip the hidden columns, not move the block inwards.
        const int bx = x - 200 - c.x, by = y - 200 - c.y;
        const bool in_block = bx >= 0 && bx < 16 && by >= 0 && by < 16;
        const bool in_view = x >= 200 && x <= 299 && y >= 200 && y <= 249;
        ASSERT_EQ(at(x, y), in_block && in_view ? 1 + (bx + by) % 15 : 0) << x << "," << y;
      }
  }
}

TEST_F(Graphics, PutimageCombinesWithTheScreen) {
  struct op_case { int op; uint8_t expected; };
  // The block holds 1010 and the screen 1100, so together they cover all four bit pairs. NOT_PUT
  // gives the inverse of the block, 0101, whatever was on the screen.
  const std::array<op_case, 5> cases = {{{COPY_PUT, 0b1010}, {XOR_PUT, 0b0110},
                                         {OR_PUT, 0b1110}, {AND_PUT, 0b1000},
                                         {NOT_PUT, 0b0101}}};
  putpixel(0, 0, 0b1010);
  std::vector<uint8_t> saved(imagesize(0, 0, 0, 0));
  getimage(0, 0, 0, 0, saved.data());
  for (const auto& c : cases) {
    // Set again for each operation, because the put before it has replaced the screen value.
    putpixel(5, 5, 0b1100);
    putimage(5, 5, saved.data(), c.op);
    EXPECT_EQ(getpixel(5, 5), c.expected) << "operation " << c.op;
  }
}

TEST_F(Graphics, GetimageReadsOffScreenPixelsAsBackground) {
  // Blocks of 8 and of 7 pixels a side, one filling its byte and one not.
  for (int corner : {-4, -3}) {
    SCOPED_TRACE(testing::Message() << "block from " << corner);
    setfillstyle(SOLID_FILL, 12);
    bar(0, 0, 639, 479);
    std::vector<uint8_t> saved(imagesize(corner, corner, 3, 3));
    getimage(corner, corner, 3, 3, saved.data());
    cleardevice();
    putimage(10, 10, saved.data(), COPY_PUT);
    // From -4, the first on-screen pixel is the fifth in the block, so it lands at 10 + 4 = 14 and
    // the ink covers 14 to 17. The four pixels before it were off the screen and come out as 0.
    EXPECT_EQ(inked(), box(10 - corner, 10 - corner, 13 - corner, 13 - corner));
  }
}

TEST_F(Graphics, GetpixelAndPutpixelUseIndicesAndTheClip) {
  setviewport(10, 10, 19, 19, 1);
  putpixel(-1, 0, 3);
  putpixel(10, 0, 3);
  // Only the low four bits count as a colour: 0x13 is stored as 3. The two puts above it fall one
  // pixel outside the viewport on either side and leave no trace.
  putpixel(0, 0, 0x13);
  EXPECT_EQ(inked(), (pixel_set{{10, 10}}));
  EXPECT_EQ(getpixel(0, 0), 3u);
  EXPECT_EQ(getpixel(-10, -10), 0u);
  EXPECT_EQ(getpixel(1000, 1000), 0u);
}

// ---- Text ----------------------------------------------------------------------------------

TEST_F(Graphics, TheBitmapFontIsEightPixelsPerCharacterPerSize) {
  EXPECT_EQ(textwidth("STOP"), 32);
  EXPECT_EQ(textwidth(""), 0);
  EXPECT_EQ(textheight("STOP"), 8);
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
  EXPECT_EQ(textwidth("STOP"), 64);
  EXPECT_EQ(textheight("STOP"), 16);
  outtextxy(0, 0, "\xDB");  // the full block fills its cell
  EXPECT_EQ(inked(), box(0, 0, 15, 15));
}

TEST_F(Graphics, OuttextMovesThePositionOnlyWhenLeftJustified) {
  moveto(10, 10);
  outtext("abc");
  // Three characters of 8 pixels move the position from 10 to 34. With centred text it stays
  // there, as the second call shows.
  EXPECT_EQ(getx(), 34);
  EXPECT_EQ(gety(), 10);
  settextjustify(CENTER_TEXT, TOP_TEXT);
  outtext("abc");
  EXPECT_EQ(getx(), 34);
}

TEST_F(Graphics, CentredTextIsDrawnHalfItsWidthToTheLeft) {
  for (int font : {DEFAULT_FONT, SMALL_FONT}) {
    SCOPED_TRACE(testing::Message() << "font " << font);
    settextstyle(font, HORIZ_DIR, font == SMALL_FONT ? 4 : 1);
    const char* text = "Hz 440.5";
    const int width = textwidth(text);
    settextjustify(LEFT_TEXT, TOP_TEXT);
    // Centring is defined as starting at x minus half the width, halved as integers. In the bitmap
    // font the eight characters are 64 wide, so the text starts at 268.
    outtextxy(300 - width / 2, 100, text);
    const pixel_set left_drawn = inked();
    cleardevice();
    settextjustify(CENTER_TEXT, TOP_TEXT);
    outtextxy(300, 100, text);
    EXPECT_EQ(inked(), left_drawn);
    EXPECT_FALSE(left_drawn.empty());
    cleardevice();
    settextjustify(LEFT_TEXT, TOP_TEXT);
  }
}

TEST_F(Graphics, TheSmallFontsInkStaysInsideItsMeasuredBox) {
  const std::array<int, 3> sizes = {4, 5, 8};
  for (int size : sizes) {
    SCOPED_TRACE(testing::Message() << "size " << size);
    cleardevice();
    settextstyle(SMALL_FONT, HORIZ_DIR, size);
    // Capitals, digits and a full stop have no parts below the baseline, so the last inked row
    // must also be the last measured one.
    const char* text = "HOZ 0123456789.";
    const int width = textwidth(text), height = textheight(text);
    outtextxy(50, 50, text);
    const pixel_set ink = inked();
    ASSERT_FALSE(ink.empty());
    // The starting values lie just beyond the screen on the opposite side, so the first pixel
    // replaces all four.
    int min_x = 640, max_x = -1, min_y = 480, max_y = -1;
    for (auto [x, y] : ink) {
      min_x = std::min(min_x, x), max_x = std::max(max_x, x);
      min_y = std::min(min_y, y), max_y = std::max(max_y, y);
    }
    EXPECT_GE(min_x, 50);
    EXPECT_LT(max_x, 50 + width);
    EXPECT_GT(max_x, 50 + width - width / 10) << "the measured width is mostly ink";
    EXPECT_EQ(min_y, 50) << "capitals start at the top";
    EXPECT_EQ(max_y, 50 + height - 1) << "and end on the last measured row";
  }
  settextstyle(SMALL_FONT, HORIZ_DIR, 4);
  EXPECT_GE(textheight("H"), 6);
  EXPECT_LE(textheight("H"), 8);
  EXPECT_LT(textwidth("1"), 8) << "smaller than the bitmap font";
  settextstyle(SMALL_FONT, HORIZ_DIR, 8);
  const int eight = textwidth("00000000");
  settextstyle(SMALL_FONT, HORIZ_DIR, 4);
  // Size 8 should be about twice as wide as size 4. The tolerance is one pixel for each of the
  // eight characters, which leaves room for rounding.
  EXPECT_NEAR(eight, 2 * textwidth("00000000"), 8);
}

TEST_F(Graphics, FontsThatAreNotLinkedInFallBackToTheDefaultFont) {
  // A font number that is known but not available gives a different error from a number that names
  // no font, such as 42 below. After the first, text goes on in the default font.
  settextstyle(TRIPLEX_FONT, HORIZ_DIR, 1);
  EXPECT_EQ(graphresult(), grFontNotFound);
  textsettingstype ts{};
  gettextsettings(&ts);
  EXPECT_EQ(ts.font, DEFAULT_FONT);
  settextstyle(42, HORIZ_DIR, 1);
  EXPECT_EQ(graphresult(), grInvalidFontNum);
}

TEST_F(Graphics, TextIsClippedToTheViewport) {
  // The viewport is 12 x 8 and the text 24 wide: the first block shows whole, the second is cut in
  // half and the third is not drawn.
  setviewport(100, 100, 111, 107, 1);
  outtextxy(0, 0, "\xDB\xDB\xDB");
  EXPECT_EQ(inked(), box(100, 100, 111, 107));
}

// ---- Colour and palette --------------------------------------------------------------------

TEST_F(Graphics, TheDefaultPaletteShowsTheSixteenStandardColours) {
  const std::array<uint32_t, 16> expected = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(gfx_display_rgb(i), expected[i]) << "colour " << i;
  palettetype pal{};
  getpalette(&pal);
  EXPECT_EQ(pal.size, 16);
  // A palette register holds the number of a DAC entry, not a colour. Register 6 points to entry
  // 20 and register 15 to entry 63, so register and entry numbers differ.
  EXPECT_EQ(pal.colors[6], 20);
  EXPECT_EQ(pal.colors[15], 63);
}

TEST_F(Graphics, LoadingABitmapsColoursChangesTheDisplayButNotThePixels) {
  putpixel(3, 3, BROWN);
  // This changes DAC entry 6, while register 6 still points to entry 20. The new colour shows only
  // once setpalette points the register at entry 6.
  setrgbpalette(BROWN, 63, 32, 0);
  EXPECT_EQ(gfx_display_rgb(BROWN), 0xAA5500u) << "register 6 still shows DAC entry 20";
  setpalette(BROWN, BROWN);
  // DAC parts have 6 bits and are widened to 8 by repeating their top bits: 63 becomes 255, and 32
  // becomes 128 + 2 = 130, or 0x82.
  EXPECT_EQ(gfx_display_rgb(BROWN), 0xFF8200u);
  EXPECT_EQ(getpixel(3, 3), static_cast<unsigned>(BROWN));
  setpalette(1, BROWN);
  EXPECT_EQ(gfx_display_rgb(1), 0xFF8200u) << "two registers may share a DAC entry";
}

TEST_F(Graphics, TheBackgroundColourIsPaletteRegisterZero) {
  setbkcolor(BLUE);
  EXPECT_EQ(getbkcolor(), BLUE);
  EXPECT_EQ(gfx_display_rgb(0), 0x0000AAu);
  // The pixels keep index 0; only the colour shown for that index has changed, so no redrawing is
  // needed.
  EXPECT_EQ(getpixel(0, 0), 0u);
  setbkcolor(BLACK);
  EXPECT_EQ(gfx_display_rgb(0), 0x000000u);
}

TEST_F(Graphics, TheChangeCountMovesOnWithPixelsAndPalette) {
  uint64_t count = gfx_change_count();
  putpixel(1, 1, 2);
  EXPECT_GT(gfx_change_count(), count);
  count = gfx_change_count();
  setrgbpalette(1, 1, 2, 3);
  EXPECT_GT(gfx_change_count(), count);
  count = gfx_change_count();
  (void)getpixel(1, 1);
  (void)textwidth("x");
  // Reading a pixel or measuring text draws nothing, so the count must stand still. The earlier
  // checks ask only for an increase, not for a step of a given size.
  EXPECT_EQ(gfx_change_count(), count);
}

TEST_F(Graphics, InvalidStylesAreRefusedAndTheOldKept) {
  setfillstyle(HATCH_FILL, 2);
  // The whole call is refused: the valid colour 3 is dropped along with the bad style, and colour
  // 2 stays.
  setfillstyle(99, 3);
  EXPECT_EQ(graphresult(), grError);
  fillsettingstype fs{};
  getfillsettings(&fs);
  EXPECT_EQ(fs.pattern, HATCH_FILL);
  EXPECT_EQ(fs.color, 2);
  setlinestyle(DASHED_LINE, 0, NORM_WIDTH);
  setlinestyle(9, 0, NORM_WIDTH);
  EXPECT_EQ(graphresult(), grError);
  linesettingstype ls{};
  getlinesettings(&ls);
  EXPECT_EQ(ls.linestyle, DASHED_LINE);
}

TEST_F(Graphics, AScreenshotIsA640x480RgbPng) {
  const std::string path = testing::TempDir() + "gfx_screenshot.png";
  setfillstyle(SOLID_FILL, 4);
  bar(0, 0, 10, 10);
  ASSERT_TRUE(gfx_write_png(path.c_str()));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // Enough of a PNG to reach the colour type: 8 bytes of signature, 8 of chunk length and name,
  // then width at 16, height at 20, bit depth at 24 and colour type at 25.
  unsigned char head[26] = {};
  ASSERT_EQ(std::fread(head, 1, sizeof head, f), sizeof head);
  std::fclose(f);
  std::remove(path.c_str());
  EXPECT_EQ(std::memcmp(head, "\x89PNG\r\n\x1a\n", 8), 0);
  // PNG stores numbers with the highest byte first: 640 is 0, 0, 2, 128, and 2 * 256 + 128 = 640.
  EXPECT_EQ((head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19], 640);
  EXPECT_EQ((head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23], 480);
  EXPECT_EQ(head[25], 2) << "colour type RGB";
  // A file that cannot be created is reported by the return value.
  EXPECT_FALSE(gfx_write_png("/nonexistent-dir/x.png"));
}

}  // namespace
