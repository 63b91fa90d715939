#include "app/controls.h"

#include <cstdint>
#include <cstdio>
#include <span>

#include "generator/generator.h"
#include "generator/panel.h"
#include "app/startup.h"
#include "generator/tone.h"
#include "analysis/burst.h"
#include "analysis/graph.h"
#include "analysis/picture.h"
#include "analysis/print.h"
#include "analysis/sweep.h"
#include "analysis/sweep_file.h"
#include "xview/xview.h"

namespace {

constexpr int16_t keep = INT16_MIN;   // the field keeps xv_create's default

// One View of the panel as build_panel creates it.
struct PanelView {
  View* PanelViews::*handle;
  int16_t kind;
  const char* name;            // title or label; null: the program title
  int16_t x = 0, y = 0;
  int16_t width = keep, height = keep;
  int16_t colour = keep;
  int16_t min_width = keep, min_height = keep;
  int16_t closable = keep;
  std::span<const char* const> items = {};   // a choice's items, in order
  int16_t start = 1;                         // a choice's item chosen at start
  Handler action = xv_no_handler;
  Handler on_event = xv_no_handler;
};

constexpr const char* lin_log_items[] = {"LIN", "log"};
constexpr const char* waveform_items[] = {"SINE", "WAVE1", "WAVE2", "WAVE3"};
constexpr const char* sweeptimex_items[] = {"1", "2", "3", "4", "5", "10", "20", "50", "100",
                                            "1000"};
constexpr const char* sweeptime_items[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr const char* multiplier_items[] = {"0.5", "1", "2", "3", "4", "5", "6"};
constexpr const char* fs_items[] = {"1", "2", "5", "10", "20", "100"};
constexpr const char* gracor_items[] = {"Nor", "Cor"};
constexpr const char* burst_items[] = {"10", "20", "50", "100", "200", "1S", "5S"};

using G = PanelViews;

// Creation order: each window, then its controls; the main window last. Labels are exact,
// spaces included: they set the drawn widths.
const PanelView panel_views[] = {
    {.handle = &G::message_window, .kind = XV_WINDOW, .name = panel_message_title, .x = 300, .y = 300,
     .width = 200, .height = 99},
    {.handle = &G::message_pane, .kind = XV_PANE, .name = ""},

    {.handle = &G::alert_window, .kind = XV_WINDOW, .name = panel_alert_title, .x = 100,
     .y = 100, .width = 220, .height = 100, .colour = 4},
    {.handle = &G::alert_pane, .kind = XV_PANE, .name = ""},

    {.handle = &G::help_window, .kind = XV_WINDOW, .name = "help", .x = 300, .y = 20,
     .width = 300, .height = 220},
    {.handle = &G::help_pane, .kind = XV_PANE, .name = "", .x = 12},
    {.handle = &G::help_close_button, .kind = XV_BUTTON, .name = "-",
     .action = close_help_window},

    {.handle = &G::freq_window, .kind = XV_WINDOW, .name = "frequency", .x = 0, .y = 350,
     .width = 350, .height = 125, .min_width = 50, .min_height = 50},
    {.handle = &G::freq_close_button, .kind = XV_BUTTON, .name = "-",
     .action = close_freq_window},
    {.handle = &G::freq_canvas, .kind = XV_CANVAS, .name = "", .x = 12,
     .action = show_frequency},

    {.handle = &G::sweepgraf_window, .kind = XV_WINDOW, .name = panel_sweep_title_start,
     .x = 100, .y = 375, .width = 450, .height = 175},
    {.handle = &G::sweepgraf_close_button, .kind = XV_BUTTON, .name = "-",
     .action = close_sweepgraf_window},
    {.handle = &G::sweepgraf_zoom_button, .kind = XV_BUTTON, .name = "Z", .y = 15,
     .action = open_graph_window},
    {.handle = &G::sweepgraf_canvas, .kind = XV_CANVAS, .name = "", .x = 12},   // sweeps draw

    {.handle = &G::graph_window, .kind = XV_WINDOW, .name = panel_graph_title_start, .x = 0,
     .y = 0, .width = 639, .height = 335, .colour = 15, .min_width = 639, .min_height = 335},
    {.handle = &G::graph_close_button, .kind = XV_BUTTON, .name = "-",
     .action = close_graph_window},
    {.handle = &G::graph_title_button, .kind = XV_BUTTON, .name = "T", .y = 20,
     .action = open_title_window},
    {.handle = &G::graph_grid_button, .kind = XV_BUTTON, .name = "G", .y = 40,
     .action = toggle_grid},
    {.handle = &G::graph_print_button, .kind = XV_BUTTON, .name = "P", .y = 60,
     .action = print_graph},
    {.handle = &G::graph_redraw_button, .kind = XV_BUTTON, .name = "R", .y = 80,
     .action = draw_graph},
    {.handle = &G::graph_track_button, .kind = XV_BUTTON, .name = "C", .y = 100,
     .action = toggle_cursor_mode},
    {.handle = &G::graph_pcx_button, .kind = XV_BUTTON, .name = "X", .y = 120,
     .action = open_pcx_window},
    {.handle = &G::graph_save_button, .kind = XV_BUTTON, .name = "S", .y = 140,
     .action = open_save_window},
    {.handle = &G::graph_load_button, .kind = XV_BUTTON, .name = "L", .y = 160,
     .action = choose_sweep_file},
    {.handle = &G::graph_canvas, .kind = XV_CANVAS, .name = "", .x = 12, .action = draw_graph,
     .on_event = graph_on_event},

    {.handle = &G::title_window, .kind = XV_WINDOW, .name = "graph title text", .x = 0, .y = 0,
     .width = 150, .height = 60, .min_height = 50},
    {.handle = &G::title_field, .kind = XV_TEXT, .name = ":", .y = 20,
     .action = set_graph_title},
    {.handle = &G::title_close_button, .kind = XV_BUTTON, .name = "-",
     .action = close_title_window},

    {.handle = &G::pcx_window, .kind = XV_WINDOW, .name = "pcx filename", .x = 0, .y = 100,
     .width = 120, .height = 60, .min_height = 50},
    {.handle = &G::pcx_field, .kind = XV_TEXT, .name = ":", .y = 20, .action = on_pcx_name},
    {.handle = &G::pcx_close_button, .kind = XV_BUTTON, .name = "-",
     .action = close_pcx_window},

    {.handle = &G::save_window, .kind = XV_WINDOW, .name = "save filename", .x = 0, .y = 120,
     .width = 120, .height = 60, .min_height = 50},
    {.handle = &G::save_field, .kind = XV_TEXT, .name = ":", .y = 20, .action = on_save_name},
    {.handle = &G::save_close_button, .kind = XV_BUTTON, .name = "-",
     .action = close_save_window},

    {.handle = &G::startstop_window, .kind = XV_WINDOW, .name = "start/stop", .x = 200, .y = 10,
     .width = 300, .height = 210, .colour = 9},
    {.handle = &G::startstop_canvas, .kind = XV_CANVAS, .name = ""},

    {.handle = &G::atten_window, .kind = XV_WINDOW, .name = "attenuation in dB", .x = 400,
     .y = 350, .width = 200, .height = 125, .colour = 8, .min_width = 50, .min_height = 50},
    {.handle = &G::atten_close_button, .kind = XV_BUTTON, .name = "-",
     .action = close_atten_window},
    {.handle = &G::atten_canvas, .kind = XV_CANVAS, .name = "", .x = 12,
     .action = show_attenuation},

    {.handle = &G::main_window, .kind = XV_WINDOW, .name = nullptr, .x = 0, .y = 0,
     .width = 639, .height = 250, .colour = 15, .min_width = 50, .min_height = 50,
     .closable = 0},
    {.handle = &G::burst_go_button, .kind = XV_BUTTON, .name = "BURST GO", .x = 280, .y = 180,
     .height = 40, .colour = 14, .action = burst_go},
    {.handle = &G::sweep_mul_button, .kind = XV_BUTTON, .name = "SweepMul", .x = 500, .y = 132,
     .height = 30, .colour = 9, .action = sweep_multi},
    {.handle = &G::graph_window_button, .kind = XV_BUTTON, .name = "   GraphWindow   ",
     .x = 427, .y = 166, .height = 15, .colour = 9, .action = open_graph_window},
    {.handle = &G::sweep_go_button, .kind = XV_BUTTON, .name = "SWEEP GO", .x = 425, .y = 90,
     .height = 30, .colour = 9, .action = sweep_go},
    {.handle = &G::sg_showfr_button, .kind = XV_BUTTON, .name = "SGshowfr", .x = 500, .y = 90,
     .height = 30, .colour = 9, .action = sweep_go_show},
    {.handle = &G::sweep_gra_button, .kind = XV_BUTTON, .name = "SweepGra", .x = 425, .y = 132,
     .height = 30, .colour = 9, .action = sweep_graph},
    {.handle = &G::lin_log_choice, .kind = XV_CHOICE, .name = "", .x = 350, .y = 100,
     .colour = 9, .items = lin_log_items, .action = on_lin_log_choice},
    {.handle = &G::waveform_choice, .kind = XV_CHOICE, .name = "waveform", .x = 150, .y = 0,
     .colour = 0, .items = waveform_items, .action = on_waveform_choice},
    {.handle = &G::sweeptimex_choice, .kind = XV_CHOICE, .name = "sweeptimex", .x = 100,
     .y = 125, .colour = 9, .items = sweeptimex_items, .action = on_sweeptimex_choice},
    {.handle = &G::sweeptime_choice, .kind = XV_CHOICE, .name = "sweeptime ", .x = 100,
     .y = 100, .colour = 9, .items = sweeptime_items, .action = on_sweeptime_choice},
    {.handle = &G::sweep_start_button, .kind = XV_BUTTON, .name = "SWEEP start", .x = 0,
     .y = 100, .height = 15, .colour = 1, .action = mark_sweep_start},
    {.handle = &G::sweep_stop_button, .kind = XV_BUTTON, .name = "SWEEP stop ", .x = 0,
     .y = 125, .height = 15, .colour = 9, .action = mark_sweep_stop},
    {.handle = &G::multiplier_choice, .kind = XV_CHOICE, .name = "MULTIPLIER", .x = 200,
     .y = 25, .height = 20, .colour = 0, .items = multiplier_items, .start = 2,
     .action = on_multiplier_choice},
    {.handle = &G::level_down_button, .kind = XV_BUTTON, .name = "level -", .x = 550, .y = 50,
     .colour = 8, .action = level_down},
    {.handle = &G::level_up_button, .kind = XV_BUTTON, .name = "level +", .x = 550, .y = 25,
     .colour = 8, .action = level_up},
    {.handle = &G::fs_choice, .kind = XV_CHOICE, .name = "FS", .x = 0, .y = 50, .colour = 0,
     .items = fs_items, .action = on_fs_choice},
    {.handle = &G::gracor_choice, .kind = XV_CHOICE, .name = "GraCor", .x = 305, .y = 150,
     .colour = 9, .items = gracor_items, .action = on_gracor_choice},
    {.handle = &G::freq_down_button, .kind = XV_BUTTON, .name = "FREQ down", .x = 90, .y = 25,
     .height = 20, .colour = 0, .action = freq_down},
    {.handle = &G::freq_up_button, .kind = XV_BUTTON, .name = "FREQ up  ", .x = 0, .y = 25,
     .height = 20, .colour = 0, .action = freq_up},
    {.handle = &G::stop_button, .kind = XV_BUTTON, .name = "STOP", .x = 550, .y = 0,
     .colour = 0, .action = stop_program},
    {.handle = &G::off_button, .kind = XV_BUTTON, .name = "OFF", .x = 60, .y = 0, .colour = 2,
     .action = tone_off},
    {.handle = &G::on_button, .kind = XV_BUTTON, .name = " ON", .x = 20, .y = 0, .colour = 4,
     .action = tone_on},
    {.handle = &G::burst_on_choice, .kind = XV_CHOICE, .name = "burstTIMEon ", .x = 0, .y = 180,
     .colour = 14, .items = burst_items, .action = on_burst_on_choice},
    {.handle = &G::burst_off_choice, .kind = XV_CHOICE, .name = "burstTIMEoff", .x = 0,
     .y = 205, .colour = 14, .items = burst_items, .action = on_burst_off_choice},
};

void set_if_given(int16_t& field, int16_t value) {
  if (value != keep) field = value;
}

View* create_view(const PanelView& p) {
  View* v = xv_create(p.kind);
  std::snprintf(v->name, sizeof v->name, "%s", p.name != nullptr ? p.name : gen.title);
  v->x = p.x;
  v->y = p.y;
  set_if_given(v->width, p.width);
  set_if_given(v->height, p.height);
  set_if_given(v->colour, p.colour);
  if (p.kind == XV_WINDOW) {
    set_if_given(v->min_width, p.min_width);
    set_if_given(v->min_height, p.min_height);
    set_if_given(v->closable, p.closable);
  }
  if (p.kind == XV_CHOICE) {
    for (const char* item : p.items) xv_add_item(item);
    v->exclusive = 1;
    v->value = p.start;
  }
  v->action = p.action;
  v->on_event = p.on_event;
  return v;
}

}  // namespace

void build_panel() {
  for (const PanelView& p : panel_views) panel.*p.handle = create_view(p);
}
