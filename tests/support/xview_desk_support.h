// A started toolkit on a fresh desktop, for the tests of windows, panes, editing, lists and the
// event loop: the reference rendering that stored blocks are checked against, the ring as a
// list, and a driver that runs the event loop over a scripted pointer and keyboard.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bgi/surface.h"
#include "tests/support/xview_test_support.h"
#include "tools/xview_reference.h"
#include "tools/xview_view.h"

namespace xview_desk {

struct PointerState {
  int x, y, buttons;
};

// The pointer goes here after the last scripted state; the loop's hook then closes every
// window, which ends the loop. Tests keep their windows away from this corner.
constexpr int park_x = 639;
constexpr int park_y = 0;

inline void push_keys(const std::string& keys) {
  for (char c : keys) {
    PcKey key = kbd_key_for_char(c);
    ASSERT_TRUE(kbd_push(key)) << "keyboard buffer full at '" << c << "'";
  }
}

inline void push_extended(uint8_t scan) { ASSERT_TRUE(kbd_push(PcKey{0, scan})); }

inline void push_pointer(const std::vector<PointerState>& states) {
  for (const PointerState& s : states) mouse_host_state(s.x, s.y, s.buttons);
}

// The open windows, front to back.
inline std::vector<View*> ring() {
  std::vector<View*> order;
  if (xv_top_window == nullptr) return order;
  View* w = xv_top_window;
  do {
    order.push_back(w);
    w = w->below;
  } while (w != xv_top_window && order.size() < 64);
  return order;
}

// Empty when the screen equals the reference rendering; else where the first difference is.
// The screen is left as the reference shows it.
inline std::string reference_difference() {
  const std::vector<uint8_t> shown = xview_test::screen_copy();
  viewporttype saved;
  getviewsettings(&saved);
  xview_render_afresh();
  setviewport(saved.left, saved.top, saved.right, saved.bottom, saved.clip);
  const uint8_t* expected = gfx_pixels();
  for (int i = 0; i < gfx_width * gfx_height; ++i)
    if (shown[i] != expected[i])
      return "pixel (" + std::to_string(i % gfx_width) + ", " + std::to_string(i / gfx_width) +
             ") shows " + std::to_string(shown[i]) + ", reference " + std::to_string(expected[i]);
  return "";
}

// The platform's start with the toolkit started on the 640 x 480 screen.
class Desk : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    xv_init(DETECT, VGAHI);
    loop_hook = nullptr;
  }

  // A window with a title; it covers x..x + w, y..y + h.
  View* window(int x, int y, int w, int h, const char* title) {
    return titled_window(x, y, w, h, title);
  }

  View* control(int kind, int x, int y, const char* name) { return titled(kind, x, y, name); }

  // Screen position of a point given relative to a window's client area.
  static int screen_x(const View* win, int client_x) { return win->x + xv_client_left + client_x; }
  static int screen_y(const View* win, int client_y) { return win->y + xv_client_top + client_y; }

  static void close_all() {
    while (xv_top_window != nullptr) xv_close(xv_top_window);
  }

  // Runs the event loop on main over the pointer states, which follow a first state at the
  // start position (read by the loop's opening wait for release). keys go into the keyboard
  // buffer when the first left press reaches the hook, so that an editor opened by that press
  // reads them. After the last state the pointer parks and every window is closed.
  void run_loop(View* main, std::vector<PointerState> states, const std::string& keys = "") {
    pending_keys = keys;
    hook_events.clear();
    states.insert(states.begin(), PointerState{states.empty() ? 300 : states[0].x,
                                               states.empty() ? 300 : states[0].y, 0});
    states.push_back(PointerState{park_x, park_y, 0});
    push_pointer(states);
    active = this;
    xv_event_hook = [] { active->on_hook(); };
    xv_main_loop(main);
    xv_event_hook = xv_no_hook;
    active = nullptr;
  }

  void on_hook() {
    hook_events.push_back(xv_event);
    if (xv_event == XV_EVENT_BUTTONS + 1 && !pending_keys.empty()) {
      push_keys(pending_keys);
      pending_keys.clear();
    }
    if (loop_hook) loop_hook();
    if (xv_event == XV_EVENT_MOVE && ptr_x == park_x && ptr_y == park_y) close_all();
  }

  std::vector<int> hook_events;          // every event the hook saw, in order
  std::function<void()> loop_hook;       // the test's own part of the hook, if any
  std::string pending_keys;
  static inline Desk* active = nullptr;
};

}  // namespace xview_desk
