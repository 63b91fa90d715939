#include "app/sweep.h"

#include <cmath>
#include <cstdio>

#include "app/generator.h"
#include "app/measure.h"
#include "app/panel.h"
#include "app/readout.h"
#include "app/tone.h"
#include "runtime/delay.h"
#include "bgi/graphics.h"
#include "dos/keyboard.h"
#include "dos/memory.h"
#include "sound/fm.h"
#include "xview/xview.h"

SweepRun sweep_run;

namespace {

constexpr double log_step_factor = 1.05;   // one log step: 5 % up (or down) in F-number
constexpr int16_t range_start_colour = 1;  // the range display: start blue, stop light blue
constexpr int16_t range_stop_colour = 9;
constexpr int16_t range_size = 2;
constexpr int16_t show_colour = 9;         // sweep_go_show's running frequency
constexpr int16_t curve_colour_0 = 9;      // curve c is drawn in colour 9 + c
constexpr int plot_start_y = 126;          // the live plot's pen starts each pass here
constexpr int16_t last_point = gen_sweep_points - 1;
// The correction sweep: F-numbers 1 to 998 at block 7, whatever the multiplier.
constexpr int16_t ref_first_fnum = 1;
constexpr int16_t ref_end_fnum = 999;      // the range's stop; never measured
constexpr int16_t ref_block = 7;
constexpr float ref_fnum_per_entry = 32.0f;   // F-numbers at factor 1 per block-7 F-number

constexpr const char* no_memory_text = "te weinig geheugen !! \r\n";
constexpr const char* startstop_title = "start/stop";
constexpr const char* show_title = "frequentie";
constexpr const char* multi_title_format = "Sweep %c";   // curves 1-7

SweepState& s = sweep;
SweepRun& run = sweep_run;

bool rising() { return s.sweep_start_fnum < s.sweep_stop_fnum; }
int16_t pos_fnum() { return static_cast<int16_t>(run.sweep_pos); }
float hz_of(int16_t fnum) { return gen_display_hz(fnum, gen.mult_factor); }

// Every sweep starts only with memory to spare; without, the message says so and nothing
// else changes.
bool memory_check() {
  if (coreleft() > sweep_min_free) return true;
  show_no_memory();
  return false;
}

void clear_marks() {
  s.sweep_start_set = 0;
  s.sweep_stop_set = 0;
  gen.mult_unlocked = 1;
}

// A range with no width is no sweep: the marks are cleared so that a new range can be set.
bool empty_range() {
  if (s.sweep_start_fnum != s.sweep_stop_fnum) return false;
  clear_marks();
  return true;
}

// The start in blue above the stop in light blue, in the start/stop window.
void range_display(bool retrace) {
  xv_close(panel.freq_window);
  xv_set_title(panel.startstop_window, startstop_title);
  clearviewport();
  if (retrace) wait_retrace();
  show_readout(hz_of(s.sweep_start_fnum), hz_of(s.sweep_stop_fnum), range_start_colour,
               range_stop_colour, range_size);
}

// One step: the present F-number plays for the step time, then the position moves on, by one
// F-number (LIN) or 5 % (log), towards the stop. The stop itself is never played: reaching
// it calls wrap, which starts the range again. The chip is left at the new position.
template <typename Wrap>
void step(Wrap wrap) {
  fm_set_fnum(tone_channel, pos_fnum());
  delay(s.step_delay_ms);
  const double pos = run.sweep_pos;
  if (rising()) {
    run.sweep_pos = static_cast<float>(s.sweep_log ? pos * log_step_factor : pos + 1.0);
    if (!(s.sweep_stop_fnum > run.sweep_pos)) wrap();
  } else {
    run.sweep_pos = static_cast<float>(s.sweep_log ? pos / log_step_factor : pos - 1.0);
    if (s.sweep_stop_fnum >= run.sweep_pos) wrap();
  }
  fm_set_fnum(tone_channel, pos_fnum());
}

// The play-only sweeps key the tone on at the range's start. The chip is set to the start
// first: keyed on as it stood, the tone would sound at the old frequency while the range is
// shown.
void start_at_first_note() {
  run.sweep_pos = s.sweep_start_fnum;
  fm_set_fnum(tone_channel, pos_fnum());
  fm_key_on(tone_channel);
}

void wrap_to_start() { run.sweep_pos = s.sweep_start_fnum; }

void end_of_sweep() {
  fm_key_off(tone_channel);
  gen.readout_colour = readout_colour_tone_off;
  clear_marks();
  xv_close(panel.startstop_window);
}

// The live plot starts a pass: the SweepGraf window in front and cleared, the pen at the left.
void start_plot(int16_t colour) {
  xv_open(panel.sweepgraf_window);
  clearviewport();
  setcolor(colour);
  moveto(0, plot_start_y);
}

// The plot's x for the present position: a pass spans 0 to 435 pixels.
void set_plot_x() {
  meas.plot_x = std::fabs(run.sweep_pos - s.sweep_start_fnum) * run.plot_x_scale;
}

void set_plot_scale(int span) { run.plot_x_scale = measure_plot_right / static_cast<float>(span); }

// The next point of a recording; after the last point the count starts again at 1.
void advance_point() {
  ++s.point_count;
  if (s.point_count > last_point) s.point_count = 1;
}

void record(int16_t curve) {
  set_plot_x();
  s.sweep_buffer[s.point_count * gen_sweep_curves + curve] =
      static_cast<uint8_t>(measure_level(pos_fnum()));
  advance_point();
}

// The sweep is set at its start and keyed on, with the range shown.
void start_recording() {
  run.sweep_pos = s.sweep_start_fnum;
  fm_set_fnum(tone_channel, pos_fnum());
  meas.plot_x = 0.0f;
  set_plot_scale(std::abs(s.sweep_start_fnum - s.sweep_stop_fnum));
  fm_key_on(tone_channel);
  range_display(true);
}

// One whole pass of a multigraph sweep into curve c, start to stop inclusive.
void multi_pass(int16_t c) {
  start_plot(static_cast<int16_t>(curve_colour_0 + c));
  meas.corr_index = 1;
  s.point_count = 0;
  run.sweep_pos = s.sweep_start_fnum;
  const bool up = rising();
  while (up ? s.sweep_stop_fnum >= run.sweep_pos : run.sweep_pos >= s.sweep_stop_fnum) {
    fm_set_fnum(tone_channel, pos_fnum());
    delay(s.step_delay_ms);
    record(c);
    run.sweep_pos = up ? run.sweep_pos + 1.0f : run.sweep_pos - 1.0f;
  }
}

void multi_passes(int16_t c) {
  if (!memory_check() || empty_range()) return;
  s.point_count = 0;
  xv_close(panel.graph_window);
  start_recording();
  start_plot(static_cast<int16_t>(curve_colour_0 + c));
  do multi_pass(c);
  while (!kbhit());
  meas.corr_index = 1;
  end_of_sweep();
}

// The column the correction sweep records into. After seven multigraph curves curve_index is
// 7, one past the last column; the correction then records into column 0, where the next
// multigraph sweep would start, instead of into curve 0 of the following point.
int16_t ref_curve() { return s.curve_index % gen_sweep_curves; }

void show_no_correction() {
  panel.gracor_choice->value = 1;   // "Nor"
  on_gracor_choice(panel.gracor_choice);
  xv_set_title(panel.main_window, gen.title);
  xv_full_redraw = 1;
  xv_draw(panel.gracor_choice, 1);
  xv_full_redraw = 0;
}

uint8_t ref_level(int16_t point) { return s.sweep_buffer[point * gen_sweep_curves + ref_curve()]; }

// The factors that bring every frequency's level to the level at the reference frequency.
// The reference point is the block-7 F-number of ref_freq; one beyond the last measured point
// (997) uses the last point. A level of 0 counts as 1.
void build_correction_table() {
  const int last_measured = s.point_count - 1;
  int ref_point = static_cast<int>(corr.ref_freq / ref_fnum_per_entry * gen.fnum_per_hz);
  if (ref_point > last_measured) ref_point = last_measured;
  if (ref_point < 0) ref_point = 0;
  const float ref = ref_level(static_cast<int16_t>(ref_point));
  for (int16_t i = 1; i < ref_end_fnum; ++i) {
    const uint8_t v = ref_level(i);
    corr.corr_table[i] = ref / static_cast<float>(v == 0 ? 1 : v);
  }
}

}  // namespace

void show_no_memory() {
  xv_open(panel.message_window);
  xv_print(panel.message_pane, no_memory_text);
}

void sweep_go(View*) {
  if (!memory_check() || empty_range()) return;
  start_at_first_note();
  range_display(true);
  do step(wrap_to_start);
  while (!kbhit());
  end_of_sweep();
  show_frequency(panel.freq_window);
}

void sweep_go_show(View*) {
  if (!memory_check() || empty_range()) return;
  start_at_first_note();
  range_display(false);
  xv_set_title(panel.freq_window, show_title);
  clearviewport();
  do {
    step(wrap_to_start);
    wait_retrace();
    show_readout(static_cast<float>(gen_exact_hz(run.sweep_pos, gen.mult_factor)), 0.0f,
                 show_colour, 0, gen.readout_size);
  } while (!kbhit());
  fm_key_off(tone_channel);
  gen.cur_fnum = pos_fnum();   // the tone stays at the last frequency shown
  end_of_sweep();
  show_frequency(panel.freq_window);
}

void sweep_graph(View*) {
  s.curve_index = 0;
  std::snprintf(run.sweep_title, sizeof run.sweep_title, "%s", panel_sweep_title_start);
  sweep_graph_run();
}

// The first pass stores the levels of start + 1, start + 2, ... from point 0 on; every later
// pass stores start, start + 1, ... from point 1 on.
void sweep_graph_run() {
  if (!memory_check() || empty_range()) return;
  s.curve_index = 0;
  s.point_count = 0;
  xv_close(panel.graph_window);
  xv_set_title(panel.sweepgraf_window, run.sweep_title);
  start_recording();
  start_plot(curve_colour_0);
  const auto wrap = [] {
    meas.corr_index = 1;
    run.sweep_pos = s.sweep_start_fnum;
    s.point_count = 1;
    start_plot(curve_colour_0);
  };
  do {
    step(wrap);
    record(0);
  } while (!kbhit());
  meas.corr_index = 1;
  end_of_sweep();
}

void sweep_multi(View*) {
  if (s.sweep_start_fnum == s.sweep_stop_fnum) return;
  if (s.curve_index == gen_sweep_curves) s.curve_index = 0;
  std::snprintf(run.sweep_title, sizeof run.sweep_title, multi_title_format,
                static_cast<char>('1' + s.curve_index));
  xv_set_title(panel.sweepgraf_window, run.sweep_title);
  multi_passes(s.curve_index);
  ++s.curve_index;
}

// One pass over F-numbers 1 to 998 at block 7 into points 0 to 997; no key stops it. The
// range stays 1 to 999 afterwards, and the correction is off until the user turns it on.
void ref_sweep(View*) {
  if (!memory_check()) return;
  s.sweep_start_fnum = ref_first_fnum;
  run.sweep_pos = ref_first_fnum;
  s.sweep_stop_fnum = ref_end_fnum;
  s.point_count = 1;
  show_no_correction();
  fm_set_block(tone_channel, ref_block);
  s.point_count = 0;
  meas.plot_x = 0.0f;
  set_plot_scale(ref_end_fnum - ref_first_fnum);
  fm_set_fnum(tone_channel, pos_fnum());   // the first note sounds from the key-on
  fm_key_on(tone_channel);
  xv_close(panel.freq_window);
  start_plot(curve_colour_0);
  do {
    fm_set_fnum(tone_channel, pos_fnum());
    delay(s.step_delay_ms);
    record(ref_curve());
    run.sweep_pos += 1.0f;
  } while (run.sweep_pos != ref_end_fnum);
  end_of_sweep();
  build_correction_table();
  fm_set_fnum(tone_channel, gen.cur_fnum);
  fm_set_block(tone_channel, gen.mult_index);
}

void sweep_run_reset() { sweep_run = SweepRun{}; }
