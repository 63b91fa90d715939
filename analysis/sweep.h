// The sweep engine: the five sweeps that step the tone through the marked range. Two only play
// it (sweep_go, sweep_go_show); three measure the line input at every step and record the
// levels in the sweep buffer (sweep_graph, sweep_multi, and ref_sweep, which also builds the
// correction table). Each runs inside the handler that started it and ends when a key is
// pressed; the key stays in the keyboard buffer for the event loop.
#pragma once

#include <cstdint>

#include "generator/tone.h"

struct View;

constexpr int sweep_title_size = 12;   // 11 characters and the terminator
// A sweep starts only with more than this much free memory: the program's one threshold for
// work that draws.
constexpr uint32_t sweep_min_free = tone_readout_min_free;

struct SweepRun {
  float sweep_pos = 0.0f;         // F-number of the current step; fractional in log stepping
  float plot_x_scale = 0.0f;      // live plot pixels per F-number: 435 / |start - stop|
  int16_t points_kept = 0;        // points the running recording has filled, at most 1000
  char sweep_title[sweep_title_size] = "SweepGraf";   // title of the SweepGraf window
};

extern SweepRun sweep_run;

void show_no_memory();                    // the memory message in the message window
void sweep_go(View* view = nullptr);
void sweep_go_show(View* view = nullptr);
void sweep_graph(View* view = nullptr);   // curve_index 0, title "SweepGraf", then the run
void sweep_graph_run();
void sweep_multi(View* view = nullptr);
void ref_sweep(View* view = nullptr);
void sweep_run_reset();                   // start values (tests)
