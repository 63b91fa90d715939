#include "app/startup.h"

#include "app/controls.h"
#include "generator/generator.h"
#include "app/keys.h"
#include "generator/panel.h"
#include "bgi/graphics.h"
#include "dos/console.h"
#include "dos/dosfile.h"
#include "machine/clock.h"
#include "runtime/delay.h"
#include "runtime/session.h"
#include "drivers/fm.h"
#include "xview/xview.h"

namespace {

// The title box on the 80 x 25 text screen: columns 11-70, rows 5-18, the title at column 22,
// row 6 of the box.
constexpr int banner_left = 11, banner_top = 5, banner_right = 70, banner_bottom = 18;
constexpr int banner_title_column = 22, banner_title_row = 6;

// Graphics start with automatic detection, which also picks the mode: this value is ignored.
constexpr int start_mode = 9;

// The program's graphics driver and font are linked in, so no file is read for them at run
// time; their registration cannot fail in a way the program could act on.
void register_linked_graphics() {
  registerfarbgidriver(EGAVGA_driver_far);
  registerfarbgifont(small_font_far);
}

}  // namespace

void show_banner() {
  window(1, 1, console_columns, console_rows);
  textbackground(BLACK);
  clrscr();
  window(banner_left, banner_top, banner_right, banner_bottom);
  _setcursortype(_NOCURSOR);
  textbackground(BLUE);
  textcolor(YELLOW);
  clrscr();
  gotoxy(banner_title_column, banner_title_row);
  cputs(gen.title);
  delay(banner_ms);
}

int sonoprobe_main(int argc, char** argv) {
  const int rc = session_init(argc, argv);
  if (rc >= 0) return rc;
  // Closing the window ends the program wherever it is, and the tone must not outlive it.
  session_set_close_handler(fm_reset);
  show_banner();
  corr.corr_table.fill(1.0f);
  register_linked_graphics();
  xv_init(DETECT, start_mode);
  tone_init();
  xv_event_hook = app_key_handler;
  build_panel();
  xv_open(panel.main_window);
  xv_main_loop(panel.main_window);
  // The loop returns only when the main window could not be opened (or was closed).
  session_exit(dos_fcloseall());
}

void stop_program(View*) {
  fm_reset();   // every channel keyed off: the tone stops
  restorecrtmode();
  show_banner();
  _setcursortype(_NORMALCURSOR);
  session_exit(0);
}
