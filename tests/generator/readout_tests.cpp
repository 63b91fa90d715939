// The seven-segment readout, as pixel facts on the off-screen surface: where each cell lies,
// which segments are lit and which are darkened, how thick the strokes are, and when the
// viewport is cleared.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "generator/readout.h"
#include "bgi/graphics.h"
#include "bgi/surface.h"

namespace {

constexpr int paper = MAGENTA;   // a colour the readout never draws with

class Readout : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx_reset();
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    readout_reset();
    fill_screen(paper);
  }
  void TearDown() override { closegraph(); }

  static void fill_screen(int colour) {
    setviewport(0, 0, 639, 479, 1);
    setfillstyle(SOLID_FILL, colour);
    bar(0, 0, 639, 479);
  }
  static int at(int x, int y) { return gfx_pixels()[y * gfx_width + x]; }
  // Bounding box of the pixels of one colour: left, top, right, bottom; -1s when none.
  static std::vector<int> box_of(int colour) {
    int l = gfx_width, t = gfx_height, r = -1, b = -1;
    for (int y = 0; y < gfx_height; ++y) {
      for (int x = 0; x < gfx_width; ++x) {
        if (at(x, y) != colour) continue;
        l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
      }
    }
    return r < 0 ? std::vector<int>{-1, -1, -1, -1} : std::vector<int>{l, t, r, b};
  }
  static std::vector<uint8_t> screen() {
    return {gfx_pixels(), gfx_pixels() + gfx_width * gfx_height};
  }
};

TEST_F(Readout, FourFortyAtSizeTwoSpansTheCellsAndRows) {
  // Given a fresh readout, when 440.0 is drawn at size 2 in light red
  show_readout(440.0f, 0.0f, LIGHTRED, 0, 2);
  // Then the digits run from the first cell's left edge at 11 to the last stroke at 231, rows
  // 21 to 71: four cells of 60 and one of 10, strokes three pixels thick.
  EXPECT_EQ(box_of(LIGHTRED), (std::vector<int>{11, 21, 231, 71}));
}

TEST_F(Readout, CellsLieSixtyApartWithANarrowPointCell) {
  show_readout(440.0f, 0.0f, LIGHTRED, 0, 2);
  // The upper-left stroke of each digit (lit in 4, 4 and 0) on the first pass, at its cell's
  // left edge; the fifth digit follows the decimal point's cell of 10 pixels.
  for (int left : {11, 71, 131, 201}) {
    EXPECT_EQ(at(left, 30), LIGHTRED) << "cell at " << left;
    EXPECT_EQ(at(left + 2, 30), LIGHTRED) << "third pass of the cell at " << left;
    EXPECT_NE(at(left - 1, 30), LIGHTRED) << "left of the cell at " << left;
  }
  // The decimal point: from x 191 to 195 on the bottom row 69 of the first pass.
  for (int x = 191; x <= 195; ++x) EXPECT_EQ(at(x, 69), LIGHTRED) << x;
  EXPECT_NE(at(190, 69), LIGHTRED);
}

TEST_F(Readout, DarkSegmentsAreDrawnInBlack) {
  show_readout(440.0f, 0.0f, LIGHTRED, 0, 2);
  // "4" darkens its top: the top stroke of the first cell is black, of the "0" cell lit.
  EXPECT_EQ(at(20, 21), BLACK);
  EXPECT_EQ(at(140, 21), LIGHTRED);
  // "0" darkens its middle bar; "4" lights it (row 21 + 24).
  EXPECT_EQ(at(20, 45), LIGHTRED);
  EXPECT_EQ(at(140, 45), BLACK);
}

struct SegmentCase {
  char ch;
  const char* lit;   // of a, b, c, d, e, f, g
};

TEST_F(Readout, EachDigitLightsItsSegments) {
  // Sample points of the segments at size 1 with the pen at (100, 100): the middle of each.
  struct Probe { char name; int dx, dy; };
  const Probe probes[] = {{'a', 7, 0},  {'b', 14, 6},  {'c', 14, 18}, {'d', 7, 24},
                          {'e', 0, 18}, {'f', 0, 6},   {'g', 7, 12}};
  const SegmentCase cases[] = {
      {'0', "abcdef"}, {'1', "bc"},    {'2', "abdeg"},   {'3', "abcdg"}, {'4', "bcfg"},
      {'5', "acdfg"},  {'6', "acdefg"}, {'7', "abc"},    {'8', "abcdefg"}, {'9', "abcdfg"},
      {'-', ""},
  };
  for (const SegmentCase& k : cases) {
    fill_screen(paper);
    draw_segment_char(k.ch, 100, 100, 1, YELLOW);
    for (const Probe& p : probes) {
      const bool lit = std::string_view(k.lit).find(p.name) != std::string_view::npos;
      const int expected = lit ? YELLOW : (k.ch == '-' ? paper : BLACK);
      EXPECT_EQ(at(100 + p.dx, 100 + p.dy), expected) << k.ch << " segment " << p.name;
    }
  }
}

struct ClearCase {
  float before, after;
  bool clears;
};

TEST_F(Readout, ClearsOnlyWhenTheTextLengthChanges) {
  const ClearCase cases[] = {
      {99.9f, 100.0f, true},    // 4 -> 5 characters
      {100.0f, 200.0f, false},  // 5 -> 5
      {440.0f, 440.8f, false},
      {1000.0f, 765.0f, true},  // 6 -> 5
  };
  for (const ClearCase& k : cases) {
    readout_reset();
    show_readout(k.before, 0.0f, LIGHTGREEN, 0, 2);
    putpixel(600, 400, paper);   // far from any digit
    show_readout(k.after, 0.0f, LIGHTGREEN, 0, 2);
    EXPECT_EQ(at(600, 400), k.clears ? BLACK : paper) << k.before << " -> " << k.after;
  }
}

TEST_F(Readout, TheFirstDrawClearsTheViewportOnly) {
  setviewport(100, 100, 499, 299, 1);
  show_readout(440.0f, 0.0f, LIGHTGREEN, 0, 2);
  EXPECT_EQ(at(450, 250), BLACK);   // inside the viewport, away from the digits
  EXPECT_EQ(at(50, 50), paper);     // outside it
  EXPECT_EQ(at(111, 130), LIGHTGREEN);   // the first cell, offset by the viewport
}

TEST_F(Readout, SecondNumberNeverClearsAndSitsBelow) {
  // Given the first number drawn, when show_readout draws two numbers of different lengths
  show_readout(440.0f, 1000.0f, BLUE, LIGHTBLUE, 2);
  // Then the first one is still there, and the second one spans rows 121 to 171 (its "1"
  // lights only the right strokes of the first cell, at 11 + 28)
  EXPECT_EQ(box_of(BLUE), (std::vector<int>{11, 21, 231, 71}));
  EXPECT_EQ(box_of(LIGHTBLUE), (std::vector<int>{39, 121, 291, 171}));
}

TEST_F(Readout, ColourTwoZeroDrawsOnlyTheFirst) {
  show_readout(440.0f, 9999.9f, LIGHTRED, 0, 2);
  for (int y = 80; y < gfx_height; ++y) {
    for (int x = 0; x < gfx_width; ++x) ASSERT_EQ(at(x, y), BLACK) << x << "," << y;
  }
}

TEST_F(Readout, NegativeValueLeavesTheMinusCellEmpty) {
  show_readout(-1.5f, 0.0f, WHITE, 0, 1);
  // "-1.5" at size 1: the minus cell 11..40 stays empty, the "1" lights its right strokes at
  // 41 + 14, the "5" follows the point cell at 76.
  const std::vector<int> box = box_of(WHITE);
  EXPECT_EQ(box[0], 55);
  EXPECT_EQ(at(55, 15), WHITE);
  EXPECT_EQ(at(76, 15), WHITE);
}

TEST_F(Readout, DigitsDrawnOverOthersLeaveNothingBehind) {
  // 888.8 lights every segment; 111.1 over it (same length, no clearing) must look exactly
  // like 111.1 drawn on a cleared viewport.
  show_readout(888.8f, 0.0f, YELLOW, 0, 2);
  show_readout(111.1f, 0.0f, YELLOW, 0, 2);
  const std::vector<uint8_t> over = screen();
  readout_reset();
  fill_screen(paper);
  show_readout(111.1f, 0.0f, YELLOW, 0, 2);
  EXPECT_TRUE(over == screen());
}

TEST_F(Readout, HugeValuesAreDrawnClippedWithoutOverrunningTheText) {
  // Far beyond any frequency shown: the text is longer than a screen line, and the drawing
  // simply runs off the right edge.
  show_readout(3.0e38f, 0.0f, WHITE, 0, 1);
  EXPECT_EQ(readout.readout_last_len, 41);
  EXPECT_EQ(at(11 + 14, 15), WHITE);   // the leading "3" lights its upper right
  EXPECT_EQ(at(11, 15), BLACK);        // and darkens its upper left
}

}  // namespace

namespace {

// A number whose decimal would not fit the viewport's width is drawn whole, rounded; one that
// fits either way keeps its decimal. The right edge: the first pass at x 11, the last c pixels
// further, each cell 30c (the point's 5c), a digit 14c wide: "12201.0" at size 2 ends at 351,
// "12201" at 281, "9999.9" at 291.
TEST_F(Readout, FiveIntegerDigitsDropTheDecimalWhenItWouldNotFit) {
  const struct {
    const char* what;
    float value;
    int16_t size;
    int viewport_right;
    int want_len, want_right;
  } cases[] = {
      {"12201.0 does not fit 350: whole", 12201.04f, 2, 350, 5, 281},
      {"12201.0 just fits 351", 12201.04f, 2, 351, 7, 351},
      {"12201.5 rounds", 12201.5f, 2, 340, 5, 281},   // "12202", its last 2 ends like a 1
      {"9999.9 fits", 9999.9f, 2, 350, 6, 291},
      {"neither fits at size 3: drawn clipped", 12201.04f, 3, 350, 7, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fill_screen(paper);
    readout_reset();
    setviewport(0, 0, c.viewport_right, 300, 1);
    draw_number(10, c.value, LIGHTRED, c.size);
    EXPECT_EQ(readout.readout_last_len, c.want_len);
    if (c.want_right < 0) {
      EXPECT_LE(box_of(LIGHTRED)[2], c.viewport_right);
    } else {
      EXPECT_EQ(box_of(LIGHTRED)[2], c.want_right);
    }
  }
}

}  // namespace
