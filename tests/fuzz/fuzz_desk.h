// A headless toolkit desk for the fuzzers that drive the event loop: two windows with every kind
// of control and a pop-up list with a further list, on a fresh heap and virtual clock. A run
// ends where the program would end (the script used up, `quit`, a handler's exit); the exit
// comes back here as an exception, so that the next input starts afresh in the same process.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "bgi/graphics.h"
#include "bgi/surface.h"
#include "dos/keyboard.h"
#include "dos/memory.h"
#include "dos/mouse.h"
#include "machine/clock.h"
#include "machine/speaker.h"
#include "pointer/pointer.h"
#include "runtime/script.h"
#include "runtime/session.h"
#include "tools/xview_view.h"
#include "xview/internal.h"

namespace fuzz_desk {

struct Ended {
  int status;
};

[[noreturn]] inline void throw_exit(int status) { throw Ended{status}; }

struct Desk {
  View* main = nullptr;
  View* second = nullptr;
};
inline Desk desk;

inline void open_second(View*) { xv_open(desk.second); }
inline void close_parent(View* button) { xv_close(button->parent); }
inline void hook() {
  if (xv_event == 'q') session_exit(0);
  if (xv_event == '2') xv_open(desk.second);
  if (xv_event == 'b') xv_send_back();
}

inline void build() {
  View* main = titled(XV_WINDOW, 8, 8, "Desk");
  main->width = 300;
  main->height = 220;
  main->closable = 0;
  titled(XV_BUTTON, 4, 4, "Open")->action = open_second;
  View* field = titled(XV_TEXT, 4, 30, "Step");
  field->value_type = 2;
  field->field_width = 6;
  field->int_value = 10;
  field->min_value = 1;
  field->max_value = 500;
  std::strcpy(field->text, "10");
  View* text = titled(XV_TEXT, 4, 50, "Name");
  text->field_width = 12;
  View* choice = titled(XV_CHOICE, 4, 70, "Mode");
  xv_add_item("lin");
  xv_add_item("log");
  choice->exclusive = 1;
  choice->value = 1;
  View* pane = titled(XV_PANE, 0, 90, "");
  pane->fill_width = 1;
  pane->fill_height = 1;
  View* order = titled(XV_LIST, 0, 0, "Order");
  xv_add_item("Back");
  xv_add_item("Front");
  View* list = titled(XV_LIST, 0, 0, "Open");
  xv_add_item("Second");
  xv_add_item("Order");
  list->sublists[1] = order;
  main->popup = list;
  pane->popup = list;
  View* second = titled(XV_WINDOW, 200, 120, "Second");
  second->width = 260;
  second->height = 180;
  second->min_width = 80;
  second->min_height = 60;
  titled(XV_BUTTON, 8, 8, "Close")->action = close_parent;
  titled(XV_TEXT, 8, 40, "Level")->field_width = 8;
  desk.main = main;
  desk.second = second;
  xv_print(pane, "one\r\ntwo\r\nthree\r\n");
}

// Everything a run leaves behind is put back to the start-up state.
inline void start(uint32_t heap_bytes, bool mouse) {
  clock_init(true);
  session_poll_reset();
  kbd_reset();
  mouse_reset_state();
  mouse_enable(mouse);
  speaker_reset();
  script_reset();
  mem_init(heap_bytes);
  gfx_reset();
  xv_reset();
  ptr_reset();
  session_set_exit_hook(throw_exit);
  xv_init(DETECT, VGAHI);
}

// Runs the desk's event loop over the script until the run ends; returns its exit status.
inline int run(std::vector<ScriptCommand> commands) {
  try {
    build();
    xv_event_hook = hook;
    script_start(std::move(commands));
    session_poll_setup(false);
    xv_main_loop(desk.main);
    return -1;   // the loop returned: the main window could not open
  } catch (const Ended& e) {
    return e.status;
  }
}

}  // namespace fuzz_desk
