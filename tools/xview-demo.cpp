// xview-demo: a small program of the toolkit's own, for trying windows, controls and lists
// without the application. The Desk window opens three overlapping windows; they can be raised
// by a click, moved by their title, resized by their grip and closed with the middle button
// or their Close button.
//
// After every event that changed the windows it prints one line: the ring from front to back
// with each window's rectangle, the beeps so far, the largest free block, a hash of the screen
// and whether the screen equals what drawing the same windows afresh, back to front, onto a
// new desktop gives. Scripted headless runs (SONOPROBE_SCRIPT) read these lines.
//
// The right button over Desk shows a pop-up list that opens the windows too, with a further
// list for the window order.
//
// Keys: 1, 2, 3 open Alpha, Beta, Gamma; b sends the front window back; c closes the front
// window when it may be closed; q ends the program.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bgi/graphics.h"
#include "bgi/surface.h"
#include "dos/memory.h"
#include "host/audio_pulse.h"
#include "host/audio_sdl.h"
#include "host/host_sdl.h"
#include "machine/speaker.h"
#include "pointer/pointer.h"
#include "runtime/session.h"
#include "tools/xview_reference.h"
#include "tools/xview_view.h"
#include "xview/xview.h"

namespace {

struct Demo {
  View* desk = nullptr;
  View* messages = nullptr;
  View* windows[3] = {};
  std::string last_state;  // the state line printed last, without its step number
  int steps = 0;
};
Demo demo;

// ---- The check against a fresh rendering -------------------------------------------------

uint64_t screen_hash(const uint8_t* pixels) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a, 64 bits
  for (int i = 0; i < gfx_width * gfx_height; ++i) h = (h ^ pixels[i]) * 1099511628211ull;
  return h;
}

// The open window that shows a screen pixel: the front-most one whose rectangle holds it.
View* window_showing(int x, int y) {
  View* w = xv_top_window;
  if (w == nullptr) return nullptr;
  do {
    if (x >= w->x && x <= w->x + w->width && y >= w->y && y <= w->y + w->height) return w;
    w = w->below;
  } while (w != xv_top_window);
  return nullptr;
}

// A text field's edit box is 8 x field_width pixels from xv_field_edit_x, but the field's own
// drawing repaints its text background only to 3 pixels inside the field's right end: the
// box's last column lies one past that repaint, so it keeps whatever the editor drew there
// last (the last cell's character or cursor) until the window is drawn again. A drawing afresh
// cannot know those pixels; the comparison leaves them out, and only them.
bool left_by_an_editor(int x, int y) {
  const View* w = window_showing(x, y);
  if (w == nullptr) return false;
  const int cx = x - w->x - xv_client_left, cy = y - w->y - xv_client_top;   // in the client area
  if (cx < 0 || cx > w->width - 2 * xv_client_left || cy < 0 || cy > w->height - xv_client_top - xv_client_left) {
    return false;
  }
  for (const View* c = w->next; c != nullptr; c = c->next) {
    if (c->kind != XV_TEXT || cy < c->y || cy > c->y + 7) continue;
    const int box_right = xv_field_edit_x(c) + 8 * c->field_width - 1;
    const int repaint_right = c->x + c->width - 3;
    if (cx > repaint_right && cx <= box_right) return true;
  }
  return false;
}

// Compares the screen with a fresh rendering and puts the screen back as it was. The keyboard
// pointer's arrow is drawn into the screen, so the screen is taken with the pointer hidden and
// the pointer is shown again afterwards: the arrow is neither compared nor copied back.
std::string compare_with_fresh_rendering() {
  const std::vector<uint8_t> shown(gfx_pixels(), gfx_pixels() + gfx_width * gfx_height);
  viewporttype saved;
  getviewsettings(&saved);
  xview_render_afresh();
  std::string verdict = "matches the windows drawn afresh";
  const uint8_t* fresh = gfx_pixels();
  for (int i = 0; i < gfx_width * gfx_height; ++i) {
    const int x = i % gfx_width, y = i / gfx_width;
    if (shown[i] == fresh[i] || left_by_an_editor(x, y)) continue;
    verdict = "DIFFERS at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    break;
  }
  xv_full_viewport();
  for (int i = 0; i < gfx_width * gfx_height; ++i)
    if (gfx_pixels()[i] != shown[i]) putpixel(i % gfx_width, i / gfx_width, shown[i]);
  setviewport(saved.left, saved.top, saved.right, saved.bottom, saved.clip);
  return verdict;
}

std::string ring_text() {
  std::string text;
  View* front = xv_top_window;
  if (front == nullptr) return " (none)";
  View* w = front;
  do {
    char part[96];
    std::snprintf(part, sizeof part, " %s@%d,%d+%dx%d", w->name, w->x, w->y, w->width, w->height);
    text += part;
    w = w->below;
  } while (w != front);
  return text;
}

// Prints the state when it changed since the last line. The screen's hash and its comparison
// are taken with the pointer hidden.
void report() {
  const bool pointer_shown = ptr_visible != 0;
  ptr_hide();
  char tail[160];
  std::snprintf(tail, sizeof tail, "; beeps %llu; free %lu; screen %016llx",
                static_cast<unsigned long long>(speaker_sound_calls()),
                static_cast<unsigned long>(xv_largest_free()),
                static_cast<unsigned long long>(screen_hash(gfx_pixels())));
  const std::string state = "ring" + ring_text() + tail;
  if (state != demo.last_state) {
    demo.last_state = state;
    std::printf("step %d: %s %s\n", ++demo.steps, state.c_str(), compare_with_fresh_rendering().c_str());
    std::fflush(stdout);
  }
  if (pointer_shown) ptr_show();
}

void report_at_exit() { report(); }

// ---- Handlers ----------------------------------------------------------------------------

// The buttons of Desk are named after the windows they open.
void open_window(View* button) {
  for (View* w : demo.windows)
    if (std::strcmp(w->name, button->name) == 0) xv_open(w);
}

void send_back(View*) { xv_send_back(); }

void close_front() {
  if (xv_top_window != nullptr && xv_top_window->closable) xv_close(xv_top_window);
}

void open_chosen(View* list) {
  if (list->value >= 1 && list->value <= 3) xv_open(demo.windows[list->value - 1]);
}

void order_chosen(View* list) {
  if (list->value == 1) xv_send_back();
  if (list->value == 2) close_front();
}

void close_parent(View* button) { xv_close(button->parent); }

void hook() {
  report();
  if (xv_event == 'q' || xv_event == 'Q') session_exit(0);
  if (xv_event >= '1' && xv_event <= '3') xv_open(demo.windows[xv_event - '1']);
  if (xv_event == 'b') xv_send_back();
  if (xv_event == 'c') close_front();
}

// ---- Building ----------------------------------------------------------------------------

View* build_desk() {
  View* desk = titled(XV_WINDOW, 8, 8, "Desk");
  desk->width = 230;
  desk->height = 170;
  desk->closable = 0;
  titled(XV_BUTTON, 4, 4, "Alpha")->action = open_window;
  titled(XV_BUTTON, 56, 4, "Beta")->action = open_window;
  titled(XV_BUTTON, 100, 4, "Gamma")->action = open_window;
  titled(XV_BUTTON, 152, 4, "Back")->action = send_back;
  View* pane = titled(XV_PANE, 0, 24, "");
  pane->fill_width = 1;
  pane->fill_height = 1;
  demo.messages = pane;
  View* order = titled(XV_LIST, 0, 0, "Order");
  xv_add_item("Send back");
  xv_add_item("Close front");
  order->action = order_chosen;
  View* open = titled(XV_LIST, 0, 0, "Open");
  xv_add_item("Alpha");
  xv_add_item("Beta");
  xv_add_item("Gamma");
  xv_add_item("Order");
  open->sublists[3] = order;
  open->action = open_chosen;
  desk->popup = open;
  pane->popup = open;
  return desk;
}

View* build_window(const char* name, int x, int y, int w, int h, int colour) {
  View* win = titled(XV_WINDOW, x, y, name);
  win->width = static_cast<int16_t>(w);
  win->height = static_cast<int16_t>(h);
  win->min_width = 80;
  win->min_height = 60;
  win->home = win;
  titled(XV_BUTTON, 8, 8, "Close")->action = close_parent;
  View* choice = titled(XV_CHOICE, 8, 30, "Mode");
  xv_add_item("lin");
  xv_add_item("log");
  choice->exclusive = 1;
  choice->value = 1;
  View* field = titled(XV_TEXT, 8, 52, "Step");
  field->value_type = 2;
  field->field_width = 6;
  field->int_value = 10;
  field->min_value = 1;
  field->max_value = 500;
  View* label = titled(XV_IMAGE, 8, 74, name);
  label->colour = static_cast<int16_t>(colour);
  return win;
}

}  // namespace

int main(int argc, char** argv) {
  if (audio_sdl_driver_chosen()) session_set_backends(&host_sdl, {&audio_sdl});
  else session_set_backends(&host_sdl, {&audio_pulse, &audio_sdl});
  const int status = session_init(argc, argv);
  if (status >= 0) return status;
  xv_init(DETECT, VGAHI);
  if (!gfx_graphics_mode()) session_exit(1);
  demo.desk = build_desk();
  demo.windows[0] = build_window("Alpha", 120, 60, 260, 180, LIGHTBLUE);
  demo.windows[1] = build_window("Beta", 220, 140, 260, 180, LIGHTRED);
  demo.windows[2] = build_window("Gamma", 330, 90, 240, 200, LIGHTMAGENTA);
  xv_print(demo.messages,
           "Alpha, Beta, Gamma open a window.\r\nClick a window to raise it, drag its title\r\n"
           "to move it and its corner to resize it.\r\nThe middle button closes it.\r\n"
           "The right button here shows a list.\r\n");
  xv_event_hook = hook;
  std::atexit(report_at_exit);
  xv_main_loop(demo.desk);
  session_exit(0);
}
