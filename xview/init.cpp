// Graphics start-up and the colour scheme, with the toolkit's start-up state.
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>

#include "bgi/graphics.h"
#include "dos/dosfile.h"
#include "pointer/pointer.h"
#include "xview/internal.h"

// The 16-colour scheme; xv_init adapts it to smaller displays.
int16_t xv_face_colour = 7;
int16_t xv_pressed_colour = 2;
int16_t xv_light_colour = 15;
int16_t xv_shadow_colour = 0;
int16_t xv_paper_colour = 15;
int16_t xv_ink_colour = 0;
int16_t xv_cursor_colour = 12;
int16_t xv_edit_colour = 1;
int16_t xv_insert_cursor_colour = 14;
int16_t xv_desk_colour = 3;
int16_t xv_desk_pattern = XHATCH_FILL;
const char xv_dither_pattern[8] = {'\xAA', '\x55', '\xAA', '\x55', '\xAA', '\x55', '\xAA', '\x55'};

int16_t xv_insert_mode = 0;
Hook xv_event_hook = xv_no_hook;

namespace {

// Displays with fewer than 4 colours (highest colour number below 4).
void use_four_colour_scheme() {
  xv_face_colour = 1;
  xv_pressed_colour = 2;
  xv_light_colour = 3;
  xv_paper_colour = 3;
  xv_cursor_colour = 3;
  xv_edit_colour = 0;
  xv_insert_cursor_colour = 2;
  xv_desk_colour = 1;
}

// Two colours: applied over the four-colour values, which keep the edit and desktop colours.
void use_two_colour_scheme() {
  xv_face_colour = 0;
  xv_pressed_colour = 1;
  xv_light_colour = 1;
  xv_paper_colour = 1;
  xv_cursor_colour = 1;
  xv_insert_cursor_colour = 1;
}

void paint_desktop() {
  setfillstyle(xv_desk_pattern, xv_desk_colour);
  bar(0, 0, getmaxx(), getmaxy());
}

}  // namespace

void xv_set_colour_scheme(int max_colour) {
  if (max_colour < 4) use_four_colour_scheme();
  if (max_colour == 1) use_two_colour_scheme();
}

void xv_init(int driver, int mode) {
  int graph_driver = driver, graph_mode = mode;
  const char* directory = dos_getenv("TCBGI");
  initgraph(&graph_driver, &graph_mode, directory != nullptr ? directory : "");
  const int result = graphresult();
  if (result != grOk) {
    restorecrtmode();
    std::printf("%s\n", grapherrormsg(result));
    std::fflush(stdout);
    return;
  }
  ptr_init();
  xv_set_colour_scheme(getmaxcolor());
  if (getmaxx() == 319) ptr_x_scale = 2;
  paint_desktop();
  xv_insert_mode = 0;
  xv_top_window = nullptr;
  xv_event_hook = xv_no_hook;
}

// ---- Reset ---------------------------------------------------------------------------------
namespace {
// Every variable of the toolkit's state that has a start value (the text of the last edit
// apart: an array is kept by its own copy).
auto toolkit_state() {
  return std::tie(xv_face_colour, xv_pressed_colour, xv_light_colour, xv_shadow_colour, xv_paper_colour,
                  xv_ink_colour, xv_cursor_colour, xv_edit_colour, xv_insert_cursor_colour, xv_desk_colour,
                  xv_desk_pattern, xv_insert_mode, xv_event_hook, xv_bitmap_palette, xv_ok, xv_list_root,
                  xv_list_choice, xv_event, xv_hit_view, xv_rel_x, xv_rel_y, xv_pane_page_limit,
                  xv_build_window, xv_last_view, xv_top_window, xv_full_redraw, xv_pane_size,
                  xv_field_width, xv_quit, xv_overlap, xv_work_block, xv_work_block2);
}

// Their values as the program finds them. Each is constant-initialised where it is defined,
// which is done before any copy like this one is made: these are the start values, written
// nowhere else.
const auto toolkit_start = std::apply([](const auto&... v) { return std::make_tuple(v...); }, toolkit_state());
const std::string last_entry_start = xv_last_entry;
}  // namespace

void xv_reset() {
  toolkit_state() = toolkit_start;
  std::strcpy(xv_last_entry, last_entry_start.c_str());
}
