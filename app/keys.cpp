#include "app/keys.h"

#include <cstdint>

#include "generator/generator.h"
#include "generator/help.h"
#include "generator/panel.h"
#include "analysis/print.h"
#include "app/startup.h"
#include "analysis/sweep.h"
#include "generator/tone.h"
#include "pointer/pointer.h"
#include "xview/xview.h"

namespace {

// Enter keeps its own memory of the tone: the ON and OFF buttons leave it alone, so after a
// click on " ON" the next Enter switches the tone on once more.
void toggle_tone() {
  if (gen.enter_on == 1) {
    tone_off();
    gen.enter_on = 0;
  } else {
    tone_on();
    gen.enter_on = 1;
  }
}

// The main window cannot be closed; any other front window can.
void close_front() {
  if (xv_top_window != panel.main_window) xv_close(xv_top_window);
}

// Left and Right step the FS choice by one item and stop at its ends, "1" and "100".
void step_fs(int by) {
  int v = panel.fs_choice->value + by;
  if (v < 1) v = 1;
  if (v > panel.fs_choice->count) v = panel.fs_choice->count;
  panel.fs_choice->value = static_cast<int16_t>(v);
  on_fs_choice(panel.fs_choice);
  ptr_hide();
  xv_set_title(panel.main_window, gen.title);
  xv_draw(panel.fs_choice, 1);
}

// F8 flips GraCor and sends the front window to the back. A control is drawn into the
// viewport of the front window, so the choice is drawn only once its own window is in front:
// the main window is raised again when the send-back left another window there, rather than
// painting the choice into that window and leaving the main window showing the old item.
void toggle_correction() {
  panel.gracor_choice->value = corr.corr_on ? 1 : 2;
  xv_send_back();
  on_gracor_choice(panel.gracor_choice);
  if (xv_top_window != panel.main_window) xv_open(panel.main_window);
  if (xv_top_window == panel.main_window) xv_draw(panel.gracor_choice, 1);
}

void help() {
  if (xv_top_window == panel.help_window) return;
  ptr_hide();
  show_help();
}

struct KeyCommand {
  int16_t code;        // key code: the character, or 2000 + the BIOS scan code
  bool hide;           // the pointer is taken off the screen first
  Handler run;         // called with no View, as the keys have none
};

// Searched in this order; the first equal code wins (the codes are distinct). Only the
// unshifted back quote picks multiplier item 1: the tilde (126) on the same key is not here.
constexpr KeyCommand commands[] = {
    {13, false, [](View*) { toggle_tone(); }},                   // Enter
    {27, false, [](View*) { close_front(); }},                   // Esc
    {'+', true, level_up},
    {'-', true, level_down},
    {'1', false, [](View*) { choose_multiplier(2); }},           // factor 1
    {'2', false, [](View*) { choose_multiplier(3); }},
    {'3', false, [](View*) { choose_multiplier(4); }},
    {'4', false, [](View*) { choose_multiplier(5); }},
    {'5', false, [](View*) { choose_multiplier(6); }},
    {'6', false, [](View*) { choose_multiplier(7); }},           // factor 32
    {'`', false, [](View*) { choose_multiplier(1); }},           // factor 0.5
    {2025, false, open_pcx_window},                              // Alt-P
    {2031, false, [](View*) { sweep.curve_index = 0; }},         // Alt-S: multigraph from curve 0 (titled 1)
    {2033, false, [](View*) { set_ref_freq(); }},                // Alt-F
    {2045, false, stop_program},                                 // Alt-X
    {2050, false, sweep_multi},                                  // Alt-M
    {2059, false, [](View*) { help(); }},                        // F1
    {2060, true, mark_sweep_start},                              // F2
    {2061, true, mark_sweep_stop},                               // F3
    {2062, true, sweep_go},                                      // F4
    {2063, true, sweep_go_show},                                 // F5
    {2064, false, print_graph},                                  // F6
    {2065, false, ref_sweep},                                    // F7
    {2066, false, [](View*) { toggle_correction(); }},           // F8
    {2067, true, open_graph_window},                             // F9
    {2068, true, sweep_graph},                                   // F10
    {2072, true, freq_up},                                       // Up
    {2075, false, [](View*) { step_fs(-1); }},                   // Left
    {2077, false, [](View*) { step_fs(+1); }},                   // Right
    {2080, true, freq_down},                                     // Down
};

}  // namespace

void app_key_handler() {
  for (const KeyCommand& c : commands) {
    if (c.code != xv_event) continue;
    if (c.hide) ptr_hide();
    c.run(nullptr);
    return;
  }
}
