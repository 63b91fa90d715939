#include "analysis/graph.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "generator/generator.h"
#include "analysis/measure.h"
#include "generator/panel.h"
#include "generator/readout.h"
#include "generator/retrace.h"
#include "generator/tone.h"
#include "runtime/delay.h"
#include "bgi/graphics.h"
#include "drivers/fm.h"
#include "xview/xview.h"

GraphState graph;

namespace {

// Geometry of the graph, in canvas pixels: the curves start at x 30 and the whole buffer spans
// 540 pixels; a level v lies at y 525 - 2v (128, a silent input, at 269; 255 at 15).
constexpr float curve_left = 30.0f;
constexpr float curve_span = 540.0f;
constexpr int level_base_y = 525;
constexpr float label_spacing = 30.0f;     // pixels per label offset
constexpr int label_y = 290;
constexpr int label_count = 10;            // "Hz" and f(0), then f(2) .. f(18)
constexpr int label_first_x = 72;          // x of f(2); every next label 60 further right
constexpr int label_gap_x = 60;
constexpr int16_t curve_colour_0 = 9;      // curve c in colour 9 + c
constexpr int16_t mark_colour = 13;        // the cursor's mark
constexpr int16_t label_colour = 14;       // a frequency label; also the axes
constexpr unsigned cursor_hold_ms = 200;   // the tone holds this long before the graph returns

// Pixels per point; at least one point's width, so that an empty buffer draws no curve and no
// division by zero.
float px_per_point() {
  const int16_t n = sweep.point_count;
  return curve_span / static_cast<float>(n < 1 ? 1 : n);
}

bool falling() { return sweep.sweep_start_fnum > sweep.sweep_stop_fnum; }

int point_x(float px, int i) { return static_cast<int>(px * static_cast<float>(i) + 30.0); }
int level_y(uint8_t v) { return level_base_y - 2 * v; }
uint8_t level_at(int point, int curve) {
  return sweep.sweep_buffer[point * gen_sweep_curves + curve];
}

void dashed_lines_x(int from, int y0, int y1) {
  for (int x = from; x < 600; x += 60) line(x, y0, x, y1);
}

void draw_grid() {
  setcolor(15);
  setlinestyle(DASHED_LINE, 0, 1);
  dashed_lines_x(30, 0, 285);
  dashed_lines_x(60, 0, 280);
  for (int y = 30; y < 280; y += 30) line(24, y, 600, y);
  setcolor(4);
  line(22, 10, 600, 10);   // the top of the scale
}

void draw_axes() {
  setlinestyle(SOLID_LINE, 0, 1);
  setcolor(label_colour);
  line(22, 0, 22, 290);
  line(10, 280, 600, 280);
}

// The labels assume one F-number per point (a LIN sweep): offset m stands for the F-number
// start + m * label_step.
void draw_labels(float label_step) {
  setcolor(15);
  settextstyle(SMALL_FONT, HORIZ_DIR, 4);
  const auto hz_at = [label_step](int m) {
    return gen_exact_hz(sweep.sweep_start_fnum + m * static_cast<double>(label_step),
                        gen.mult_factor);
  };
  char text[32];
  std::snprintf(text, sizeof text, "Hz %.1f", hz_at(0));
  outtextxy(2, label_y, text);
  for (int k = 1; k < label_count; ++k) {
    std::snprintf(text, sizeof text, "%.1f", hz_at(2 * k));
    outtextxy(label_first_x + (k - 1) * label_gap_x, label_y, text);
  }
  outtextxy(2, 8, "MAX");
  outtextxy(2, 265, "volt");
}

void draw_curve(int curve, int first_lineto, float px) {
  setcolor(curve_colour_0 + curve);
  moveto(point_x(px, 1), level_y(level_at(1, curve)));
  for (int i = first_lineto; i < sweep.point_count; ++i)
    lineto(point_x(px, i), level_y(level_at(i, curve)));
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
}

// The F-number under canvas x, fractional.
float fnum_at(int x) {
  const float px = falling() ? -px_per_point() : px_per_point();
  return sweep.sweep_start_fnum + (static_cast<float>(x) - curve_left) / px;
}

float display_hz_at(int x) { return static_cast<float>(gen_exact_hz(fnum_at(x), gen.mult_factor)); }

bool any_is(int colour, int x, int y, std::initializer_list<std::pair<int, int>> offsets) {
  for (auto [dx, dy] : offsets)
    if (static_cast<int>(getpixel(x + dx, y + dy)) == colour) return true;
  return false;
}

// The mark goes as it came: the pixels it covered are put back, so the curve, the grid and a
// label under it are whole again. Until a mark is drawn there is nothing to put back.
void erase_mark() {
  if (!graph.mark_shown) return;
  for (int k = 0; k < graph_mark_pixels; ++k)
    putpixel(graph.mark_x, graph.mark_y - k, graph.mark_under[k]);
  graph.mark_shown = 0;
}

void draw_mark(int x, int y) {
  for (int k = 0; k < graph_mark_pixels; ++k)
    graph.mark_under[k] = static_cast<uint8_t>(getpixel(x, y - k));
  moveto(x, y);
  setcolor(mark_colour);
  lineto(x, y - (graph_mark_pixels - 1));
  graph.mark_shown = 1;
}

// The tone follows the pointer along the curve; the mark shows where, unless it would cover a
// label's stem.
void follow_cursor(int x, int y) {
  graph.mark_x = static_cast<int16_t>(x);
  graph.mark_y = static_cast<int16_t>(y);
  const bool stem = static_cast<int>(getpixel(x, y)) == label_colour &&
                    !any_is(label_colour, x, y, {{0, 1}, {0, -1}});
  if (!stem) draw_mark(x, y);
  gen.cur_fnum = static_cast<int16_t>(fnum_at(x));
  fm_set_fnum(tone_channel, gen.cur_fnum);
  xv_set_title(panel.freq_window, tone_freq_title);
  show_readout(display_hz_at(x), 0.0f, mark_colour, 0, gen.readout_size);
  delay(cursor_hold_ms);
  wait_retrace();
  xv_set_title(panel.graph_window, graph.graph_title);
}

void write_label(int x, int y) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f\r\n", display_hz_at(x));
  xv_open(panel.graph_window);
  moveto(x, y);
  setcolor(label_colour);
  lineto(x, y - 8);
  settextstyle(SMALL_FONT, HORIZ_DIR, 4);
  outtextxy(x - 10, y - 15, text);
}

constexpr int16_t pointer_moved = 256;   // the pointer moved with no button down
constexpr int16_t left_pressed = 1001;

}  // namespace

// With log stepping the canvas keeps what it shows: the scale assumes one F-number per point.
void draw_graph(View*) {
  if (sweep.sweep_log) return;
  graph.mark_shown = 0;   // the canvas is repainted: no mark is on it
  const float px = px_per_point();
  float label_step = label_spacing / px;
  if (falling()) label_step = -label_step;
  clearviewport();
  if (graph.grid_on) draw_grid();
  draw_axes();
  draw_labels(label_step);
  draw_curve(0, 2, px);
  for (int c = 1; c < sweep.curve_index && c < gen_sweep_curves; ++c) draw_curve(c, 0, px);
}

void toggle_grid(View*) {
  graph.grid_on = !graph.grid_on;
  draw_graph();
}

void toggle_cursor_mode(View*) { graph.cursor_mode = !graph.cursor_mode; }

// A buffer of fewer than two points has no scale: the pointer then changes nothing.
void graph_on_event(View*) {
  if (sweep.point_count < 2) return;
  const int x = xv_rel_x, y = xv_rel_y;
  wait_retrace();
  xv_set_title(panel.graph_window, graph.graph_title);
  erase_mark();
  if (xv_event == pointer_moved && any_is(curve_colour_0, x, y, {{0, 0}, {0, 1}, {0, -1}}) &&
      graph.cursor_mode) {
    follow_cursor(x, y);
  } else if (xv_event == left_pressed &&
             any_is(curve_colour_0, x, y, {{0, 0}, {0, 1}, {0, -1}, {0, 2}, {1, 0}, {-1, 0}})) {
    write_label(x, y);
  }
}

void set_graph_title(View* field) {
  graph_title_copy((std::string(" ") + field->text).c_str());
  xv_close(panel.title_window);
  xv_set_title(panel.graph_window, graph.graph_title);
}

void graph_title_copy(const char* text) {
  const size_t n = strnlen(text, graph_title_size - 1);
  std::memcpy(graph.graph_title, text, n);
  graph.graph_title[n] = '\0';
}

void graph_reset() { graph = GraphState{}; }
