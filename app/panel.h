// The control panel: every window and control of the user interface, built once at start-up
// in one pass, each window followed by its controls and the main window last; and the small
// handlers that only open or close windows.
#pragma once

struct View;

constexpr const char* panel_sweep_title_start = "SweepGraf";  // sweepgraf_window's first title
constexpr const char* panel_graph_title_start = "Graph";      // graph_window's first title
// The message window's own title; printing retitles it while it reports.
constexpr const char* panel_message_title = "help..help";
// A warning box needs only a short title; this one says what its pane holds.
constexpr const char* panel_alert_title = "warning";

// Creates all Views in their order and stores their handles in the generator state. Only
// creates: nothing is opened or drawn.
void build_panel();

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
