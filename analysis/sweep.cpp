#include "analysis/sweep.h"

#include <cmath>
#include <cstdio>

#include "generator/generator.h"
#include "analysis/measure.h"
#include "generator/panel.h"
#include "generator/readout.h"
#include "generator/retrace.h"
#include "generator/tone.h"
#include "runtime/delay.h"
#include "bgi/graphics.h"
#include "dos/keyboard.h"
#include "dos/memory.h"
#include "drivers/fm.h"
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

// The sweeps that play the range and leave cur_fnum alone give the chip the tone's F-number
// back once it is keyed off, so that the next key-on plays the frequency the readout shows.
void end_at_the_tone() {
  end_of_sweep();
  fm_set_fnum(tone_channel, gen.cur_fnum);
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

// Point p of a pass is its p-th step: F-number start + p (rising LIN) or start - p (falling).
// A pass of more points than the buffer holds goes on at point 1. points_kept follows the
// highest count, so that a sweep stopped within a pass still covers every point measured,
// the rest of the range with the previous pass's levels.
void record(int16_t curve, int16_t (*measure)(int16_t) = measure_level) {
  if (s.point_count >= gen_sweep_points) s.point_count = 1;
  set_plot_x();
  s.sweep_buffer[s.point_count * gen_sweep_curves + curve] =
      static_cast<uint8_t>(measure(pos_fnum()));
  ++s.point_count;
  if (s.point_count > run.points_kept) run.points_kept = s.point_count;
}

// What the graph and a saved file use once the sweep has ended.
void keep_points() { s.point_count = run.points_kept; }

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
  run.points_kept = 0;
  xv_close(panel.graph_window);
  start_recording();
  start_plot(static_cast<int16_t>(curve_colour_0 + c));
  do multi_pass(c);
  while (!kbhit());
  meas.corr_index = 1;
  keep_points();
  end_at_the_tone();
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

// The level the correction sweep measured at block-7 F-number f (1-998): point f - 1.
uint8_t ref_level(int f) {
  return s.sweep_buffer[(f - ref_first_fnum) * gen_sweep_curves + ref_curve()];
}

// The factors that bring every frequency's level to the level at the reference frequency.
// Entry i belongs to block-7 F-number i (the measurement's search finds entry i for that
// F-number's frequency), so it divides by the level measured there. The reference is the
// block-7 F-number of ref_freq, read the same way; below the first F-number it is the first,
// beyond the last measured one (998) the last. A level of 0 counts as 1.
void build_correction_table() {
  int ref_fnum = static_cast<int>(corr.ref_freq / ref_fnum_per_entry * gen.fnum_per_hz);
  if (ref_fnum > ref_end_fnum - 1) ref_fnum = ref_end_fnum - 1;
  if (ref_fnum < ref_first_fnum) ref_fnum = ref_first_fnum;
  const float ref = ref_level(ref_fnum);
  for (int i = ref_first_fnum; i < ref_end_fnum; ++i) {
    const uint8_t v = ref_level(i);
    corr.corr_table[i] = ref / static_cast<float>(v == 0 ? 1 : v);
  }
}

}  // namespace

void show_no_memory() {
  open_message_window();
  xv_print(panel.message_pane, no_memory_text);
}

void sweep_go(View*) {
  if (!memory_check() || empty_range()) return;
  start_at_first_note();
  range_display(true);
  do step(wrap_to_start);
  while (!kbhit());
  end_at_the_tone();
  show_frequency(panel.freq_window);
}

void sweep_go_show(View*) {
  if (!memory_check() || empty_range()) return;
  start_at_first_note();
  range_display(false);
  // Opening the window runs its canvas's action, which titles it "frequency": it is opened
  // first and then retitled.
  xv_open(panel.freq_window);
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

// Every pass stores start, start +- 1, ... from point 0 on: each point is measured as the
// step that plays it begins. A key stops the sweep after a step; the points the stopped pass
// did not reach keep the previous pass's levels.
void sweep_graph_run() {
  if (!memory_check() || empty_range()) return;
  s.curve_index = 0;
  s.point_count = 0;
  run.points_kept = 0;
  xv_close(panel.graph_window);
  xv_set_title(panel.sweepgraf_window, run.sweep_title);
  start_recording();
  start_plot(curve_colour_0);
  const auto wrap = [] {
    meas.corr_index = 1;
    run.sweep_pos = s.sweep_start_fnum;
    s.point_count = 0;
    start_plot(curve_colour_0);
  };
  do {
    record(0);
    step(wrap);
  } while (!kbhit());
  meas.corr_index = 1;
  keep_points();
  end_at_the_tone();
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

// One pass over F-numbers 1 to 998 at block 7 into points 0 to 997, levels as converted (the
// jump check would smooth a steep feature that the table must follow). A key stops it (at the
// longest step time a pass lasts 2.5 hours): the table then stays as it was and the graph
// holds the points measured. The range stays 1 to 999 afterwards, and the correction is off
// until the user turns it on.
void ref_sweep(View*) {
  if (!memory_check()) return;
  s.sweep_start_fnum = ref_first_fnum;
  run.sweep_pos = ref_first_fnum;
  s.sweep_stop_fnum = ref_end_fnum;
  s.point_count = 1;
  show_no_correction();
  fm_set_block(tone_channel, ref_block);
  s.point_count = 0;
  run.points_kept = 0;
  meas.plot_x = 0.0f;
  set_plot_scale(ref_end_fnum - ref_first_fnum);
  fm_set_fnum(tone_channel, pos_fnum());   // the first note sounds from the key-on
  fm_key_on(tone_channel);
  xv_close(panel.freq_window);
  start_plot(curve_colour_0);
  bool stopped = false;
  do {
    fm_set_fnum(tone_channel, pos_fnum());
    delay(s.step_delay_ms);
    record(ref_curve(), measure_level_unchecked);
    run.sweep_pos += 1.0f;
    stopped = kbhit() != 0;
  } while (run.sweep_pos != ref_end_fnum && !stopped);
  keep_points();
  end_of_sweep();
  if (!stopped) build_correction_table();
  fm_set_fnum(tone_channel, gen.cur_fnum);
  fm_set_block(tone_channel, gen.mult_index);
}

void sweep_run_reset() { sweep_run = SweepRun{}; }
