/*
 * Opens and closes the panel's windows: each handler ignores the View it is given and passes a
 * handle from the shared panel record to the toolkit.
 */
#include "generator/panel.h"

#include "xview/xview.h"

// All handles are null at first, and gen_reset makes them null again, so they must be filled
// before a handler runs.
PanelViews panel;

void open_message_window() {
  xv_set_title(panel.message_window, panel_message_title);
  xv_open(panel.message_window);
}

void close_help_window(View*) { xv_close(panel.help_window); }
void close_freq_window(View*) { xv_close(panel.freq_window); }
void close_sweepgraf_window(View*) { xv_close(panel.sweepgraf_window); }
void close_atten_window(View*) { xv_close(panel.atten_window); }
void open_graph_window(View*) { xv_open(panel.graph_window); }

void close_graph_window(View*) {
  xv_close(panel.graph_window);
  xv_open(panel.main_window);
}

void open_title_window(View*) { xv_open(panel.title_window); }
void open_pcx_window(View*) { xv_open(panel.pcx_window); }
void open_save_window(View*) { xv_open(panel.save_window); }
void close_title_window(View*) { xv_close(panel.title_window); }
void close_pcx_window(View*) { xv_close(panel.pcx_window); }
void close_save_window(View*) { xv_close(panel.save_window); }
