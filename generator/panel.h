// The control panel: a handle to every window and control of the user interface (built once
// at start-up by build_panel, app/controls.h), the windows' first titles, and the small
// handlers that only open or close windows.
#pragma once

struct View;   // the toolkit's window and control record

// A handle to every window and control of the panel (app/controls.h creates them).
struct PanelViews {
  View* message_window = nullptr;
  View* message_pane = nullptr;
  View* alert_window = nullptr;
  View* alert_pane = nullptr;
  View* help_window = nullptr;
  View* help_pane = nullptr;
  View* help_close_button = nullptr;
  View* freq_window = nullptr;
  View* freq_close_button = nullptr;
  View* freq_canvas = nullptr;
  View* sweepgraf_window = nullptr;
  View* sweepgraf_close_button = nullptr;
  View* sweepgraf_zoom_button = nullptr;
  View* sweepgraf_canvas = nullptr;
  View* graph_window = nullptr;
  View* graph_close_button = nullptr;
  View* graph_title_button = nullptr;
  View* graph_grid_button = nullptr;
  View* graph_print_button = nullptr;
  View* graph_redraw_button = nullptr;
  View* graph_track_button = nullptr;
  View* graph_pcx_button = nullptr;
  View* graph_save_button = nullptr;
  View* graph_load_button = nullptr;
  View* graph_canvas = nullptr;
  View* title_window = nullptr;
  View* title_field = nullptr;
  View* title_close_button = nullptr;
  View* pcx_window = nullptr;
  View* pcx_field = nullptr;
  View* pcx_close_button = nullptr;
  View* save_window = nullptr;
  View* save_field = nullptr;
  View* save_close_button = nullptr;
  View* startstop_window = nullptr;
  View* startstop_canvas = nullptr;
  View* atten_window = nullptr;
  View* atten_close_button = nullptr;
  View* atten_canvas = nullptr;
  View* main_window = nullptr;
  View* burst_go_button = nullptr;
  View* sweep_mul_button = nullptr;
  View* graph_window_button = nullptr;
  View* sweep_go_button = nullptr;
  View* sg_showfr_button = nullptr;
  View* sweep_gra_button = nullptr;
  View* lin_log_choice = nullptr;
  View* waveform_choice = nullptr;
  View* sweeptimex_choice = nullptr;
  View* sweeptime_choice = nullptr;
  View* sweep_start_button = nullptr;
  View* sweep_stop_button = nullptr;
  View* multiplier_choice = nullptr;
  View* level_down_button = nullptr;
  View* level_up_button = nullptr;
  View* fs_choice = nullptr;
  View* gracor_choice = nullptr;
  View* freq_down_button = nullptr;
  View* freq_up_button = nullptr;
  View* stop_button = nullptr;
  View* off_button = nullptr;
  View* on_button = nullptr;
  View* burst_on_choice = nullptr;
  View* burst_off_choice = nullptr;
};

extern PanelViews panel;

constexpr const char* panel_sweep_title_start = "SweepGraf";  // sweepgraf_window's first title
constexpr const char* panel_graph_title_start = "Graph";      // graph_window's first title
// The message window's own title; printing retitles it while it reports.
constexpr const char* panel_message_title = "help..help";
// A warning box needs only a short title; this one says what its pane holds.
constexpr const char* panel_alert_title = "warning";

// Creates all Views in their order and stores their handles in the generator state. Only
// creates: nothing is opened or drawn.
// Opens the message window under its own title, whatever a report before it was titled.
void open_message_window();
void close_help_window(View* view);
void close_freq_window(View* view);
void close_sweepgraf_window(View* view);
void close_atten_window(View* view);
void open_graph_window(View* view);
void close_graph_window(View* view);   // and brings the main window to the front
void open_title_window(View* view);
void open_pcx_window(View* view);
void open_save_window(View* view);
void close_title_window(View* view);
void close_pcx_window(View* view);
void close_save_window(View* view);
