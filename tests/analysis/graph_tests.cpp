// The Graph window on a started panel: the curves, grid, axes and the cases without a scale;
// the pointer cursor that moves the tone only on the curve; labels; the title.
#include <cstring>
#include <vector>

#include "analysis/graph.h"
#include "bgi/surface.h"
#include "generator/panel.h"
#include "tests/support/panel_fixture.h"

namespace {

// The graph canvas's interior on the screen: window (0, 0), canvas at x 12 of the client area
// (5, 22), one pixel of outline.
constexpr int origin_x = 18, origin_y = 23;

class Graph : public PanelTest {
 protected:
  // A LIN buffer of 270 points, 2 pixels each, from F-number `start` upward: curve c at level
  // 150 + 10c, so curve c lies on canvas row 525 - 2 (150 + 10c) = 225 - 20c.
  static void fill(int16_t start = 100, int curves = 1) {
    sweep.sweep_start_fnum = start;
    sweep.sweep_stop_fnum = static_cast<int16_t>(start + 270);
    sweep.point_count = 270;
    sweep.curve_index = static_cast<int16_t>(curves);
    for (int p = 0; p < 270; ++p)
      for (int c = 0; c < 7; ++c)
        sweep.sweep_buffer[p * 7 + c] = static_cast<uint8_t>(150 + 10 * c);
  }
  static int at(int x, int y) { return pixel(origin_x + x, origin_y + y); }
  static bool canvas_has(int colour) {
    return has_colour(colour, origin_x, origin_y, 633, 329);
  }
  // An event of the canvas at canvas pixel (x, y), as the event loop reports it.
  static void event(int16_t code, int x, int y) {
    xv_event = code;
    xv_rel_x = static_cast<int16_t>(x);
    xv_rel_y = static_cast<int16_t>(y);
    xv_call(graph_on_event, panel.graph_canvas);
  }
};

TEST_F(Graph, DrawsTheCurvesAtTheirLevelsAndPoints) {
  fill(100, 1);
  xv_open(panel.graph_window);
  // Curve 0 runs from point 1 (x 32) to point 269 (x 568) on row 225.
  EXPECT_EQ(at(32, 225), 9);
  EXPECT_EQ(at(310, 225), 9);
  EXPECT_EQ(at(568, 225), 9);
  EXPECT_NE(at(569, 225), 9);
  EXPECT_NE(at(31, 225), 9) << "point 0 of curve 0 is not drawn";
  EXPECT_EQ(at(22, 150), 14) << "the y axis";
  EXPECT_EQ(at(300, 280), 14) << "the x axis";
  EXPECT_TRUE(has_colour(4, origin_x + 22, origin_y + 10, origin_x + 600, origin_y + 10))
      << "the red (dashed) line at the top belongs to the grid";
  EXPECT_TRUE(canvas_has(15)) << "grid and labels";
}

TEST_F(Graph, DrawsAsManyCurvesAsRecorded) {
  struct Case { int curves; int colours; };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{7, 7}}) {
    fill(100, c.curves);
    xv_open(panel.graph_window);
    draw_graph();
    for (int k = 0; k < 7; ++k)
      EXPECT_EQ(at(310, 225 - 20 * k), k < c.colours ? 9 + k : 0)
          << c.curves << " curves, curve " << k;
    // Later curves start at point 1 and also draw a line back to point 0 (x 30).
    if (c.colours > 1) {
      EXPECT_EQ(at(30, 205), 10);
    }
  }
}

TEST_F(Graph, WithoutTheGridOnlyAxesLabelsAndCurvesRemain) {
  fill();
  xv_open(panel.graph_window);
  toggle_grid();
  EXPECT_EQ(graph.grid_on, 0);
  EXPECT_FALSE(canvas_has(4)) << "the red line at y 10 belongs to the grid";
  EXPECT_NE(at(90, 150), 15) << "no dashed vertical at x 90";
  EXPECT_EQ(at(310, 225), 9);
  EXPECT_EQ(at(22, 150), 14);
  toggle_grid();
  EXPECT_TRUE(canvas_has(4));
}

TEST_F(Graph, LogSweepKeepsTheCanvasAsItIs) {
  fill();
  xv_open(panel.graph_window);
  sweep.sweep_log = 1;
  setfillstyle(SOLID_FILL, 6);
  bar(100, 100, 110, 110);
  draw_graph();
  EXPECT_EQ(at(105, 105), 6);
}

// Without a scale (no points or one) the axes and labels are drawn and nothing divides by
// zero; the pointer then changes nothing.
TEST_F(Graph, NoPointsDrawsAxesAndTheCursorChangesNothing) {
  for (int16_t count : {0, 1}) {
    fill();
    sweep.point_count = count;
    xv_open(panel.graph_window);
    draw_graph();
    EXPECT_EQ(at(22, 150), 14) << count;
    EXPECT_EQ(at(300, 280), 14) << count;
    EXPECT_FALSE(canvas_has(9)) << count;
    const int fnum = chip_fnum();
    setcolor(9);
    line(100, 200, 200, 200);   // a curve-coloured row under the pointer
    const std::vector<uint8_t> drawn(gfx_pixels(), gfx_pixels() + gfx_width * gfx_height);
    event(256, 150, 200);
    event(1001, 150, 200);
    EXPECT_EQ(chip_fnum(), fnum) << count;
    EXPECT_EQ(gen.cur_fnum, 577) << count;
    EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), gfx_pixels())) << count;
  }
}

TEST_F(Graph, CursorMovesTheToneOnlyOnTheCurve) {
  fill(100);
  xv_open(panel.graph_window);
  struct Case { const char* what; int x, y; int16_t mode; int16_t fnum; };
  // F(x) = 100 + (x - 30) / 2: x 130 is F-number 150, x 331 is 250.5
  const Case cases[] = {
      {"on the curve", 130, 225, 1, 150},
      {"just above it", 331, 224, 1, 250},
      {"just below it", 131, 226, 1, 150},
      {"two rows off", 200, 228, 1, 577},
      {"in the empty canvas", 300, 100, 1, 577},
      {"cursor mode off", 130, 225, 0, 577},
  };
  for (const Case& c : cases) {
    gen.cur_fnum = 577;
    fm_set_fnum(tone_channel, 577);
    graph.cursor_mode = c.mode;
    draw_graph();
    event(256, c.x, c.y);
    EXPECT_EQ(gen.cur_fnum, c.fnum) << c.what;
    EXPECT_EQ(chip_fnum(), c.fnum) << c.what;
  }
}

TEST_F(Graph, CursorFollowsAFallingScaleAndShowsTheFrequency) {
  fill(400);
  sweep.sweep_stop_fnum = 130;   // falling: F(x) = 400 - (x - 30) / 2
  xv_open(panel.graph_window);
  event(256, 130, 225);
  EXPECT_EQ(gen.cur_fnum, 350);
  EXPECT_TRUE(panel.freq_window->is_open);
  EXPECT_STREQ(panel.freq_window->name, "frequency");
  EXPECT_EQ(xv_top_window, panel.graph_window) << "the graph comes back to the front";
  EXPECT_TRUE(has_colour(13, 18, 373, 344, 469)) << "the readout in magenta";
  EXPECT_EQ(at(130, 222), 13) << "the mark above the pointer";
  // The next event erases the mark and restores the curve's pixel.
  event(256, 300, 100);
  EXPECT_EQ(at(130, 222), 0);
  EXPECT_EQ(at(130, 225), 9);
}

// The canvas interior's pixels, row by row.
std::vector<int> canvas_pixels() {
  std::vector<int> out;
  for (int y = origin_y; y <= 329; ++y)
    for (int x = origin_x; x <= 633; ++x) out.push_back(gfx_pixels()[y * gfx_width + x]);
  return out;
}

// A mark over the curve where a dashed grid line crosses it, over the plain curve, and over a
// steep stretch of it (a ramp of 3 levels a point: the curve runs up through the mark's
// column), then the pointer off the curve: every canvas pixel is as it was.
TEST_F(Graph, TheMarkPutsBackWhatItCovered) {
  const struct { const char* what; int x, y; bool ramp; } cases[] = {
      {"a grid line crossing the curve", 90, 225, false},
      {"the plain curve", 131, 225, false},
      {"a steep stretch", 51, 263, true},   // point 10 at level 130 (row 265), point 11 row 259
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fill(100);
    if (c.ramp)
      for (int p = 0; p < 270; ++p) sweep.sweep_buffer[p * 7] = static_cast<uint8_t>(100 + 3 * p % 120);
    graph_reset();
    xv_open(panel.graph_window);
    draw_graph();
    const std::vector<int> before = canvas_pixels();
    event(256, c.x, c.y);
    ASSERT_EQ(at(c.x, c.y - 2), 13) << "the mark is drawn";
    event(256, 300, 100);
    EXPECT_EQ(canvas_pixels(), before);
  }
}

// Until a mark is drawn there is none to erase: the first event changes no canvas pixel, the
// corner (0, 0) included, and the tone stays. A repaint forgets the mark: with the grid turned
// off the erase does not bring back the grid's pixels it covered.
TEST_F(Graph, NoMarkBeforeTheFirstAndNoneAfterARepaint) {
  fill(100);
  xv_open(panel.graph_window);
  const std::vector<int> before = canvas_pixels();
  event(256, 300, 100);
  EXPECT_EQ(canvas_pixels(), before);
  EXPECT_NE(at(0, 0), 9);
  EXPECT_EQ(gen.cur_fnum, 577);
  event(256, 90, 225);   // a mark over the grid line at x 90
  ASSERT_EQ(at(90, 222), 13);
  toggle_grid();          // repainted without the grid
  const std::vector<int> repainted = canvas_pixels();
  event(256, 300, 100);
  EXPECT_EQ(canvas_pixels(), repainted);
  EXPECT_FALSE(has_colour(15, origin_x + 90, origin_y + 221, origin_x + 90, origin_y + 224));
}

TEST_F(Graph, LeftClickOnTheCurveLabelsItsFrequency) {
  fill(100);
  xv_open(panel.graph_window);
  event(1001, 300, 100);
  EXPECT_FALSE(canvas_has(14) && at(300, 95) == 14) << "a click off the curve draws nothing";
  event(1001, 130, 226);   // next to the curve: F-number 150, 114.4 Hz
  EXPECT_EQ(at(130, 220), 14) << "the label's stem";
  EXPECT_TRUE(has_colour(14, origin_x + 118, origin_y + 205, origin_x + 170, origin_y + 218))
      << "the text above it";
  EXPECT_EQ(gen.cur_fnum, 577) << "a label does not move the tone";
}

TEST_F(Graph, TitleIsCutToWhatItHolds) {
  struct Case { const char* typed; const char* title; };
  const Case cases[] = {{"box", " box"}, {"0123456789", " 0123456789"},
                        {"Loudspeaker A, 2 m", " Loudspeake"}, {"", " "}};
  for (const Case& c : cases) {
    std::snprintf(panel.title_field->text, sizeof panel.title_field->text, "%s", c.typed);
    xv_open(panel.title_window);
    set_graph_title(panel.title_field);
    EXPECT_STREQ(graph.graph_title, c.title);
    EXPECT_EQ(std::strlen(graph.graph_title), std::strlen(c.title));
    EXPECT_STREQ(panel.graph_window->name, c.title);
    EXPECT_FALSE(panel.title_window->is_open);
    EXPECT_EQ(xv_top_window, panel.graph_window);
  }
}

TEST_F(Graph, CursorModeTogglesWithoutRedrawing) {
  fill();
  xv_open(panel.graph_window);
  const std::vector<uint8_t> before(gfx_pixels(), gfx_pixels() + gfx_width * gfx_height);
  toggle_cursor_mode();
  EXPECT_EQ(graph.cursor_mode, 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), gfx_pixels()));
  toggle_cursor_mode();
  EXPECT_EQ(graph.cursor_mode, 1);
}

}  // namespace
