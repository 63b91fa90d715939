// The window manager's and the text pane's costs: raising the back window of a stack (every
// window above it is peeled off and laid back), opening and closing a covering window, and
// printing lines into a pane.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bgi/graphics.h"
#include "bgi/surface.h"
#include "dos/memory.h"
#include "dos/mouse.h"
#include "machine/clock.h"
#include "pointer/pointer.h"
#include "runtime/session.h"
#include "xview/internal.h"

namespace {

void start_toolkit() {
  clock_init(true);
  session_poll_reset();
  mouse_reset_state();
  mouse_enable(true);
  mem_init(mem_default_budget);
  gfx_reset();
  xv_build_window = xv_last_view = xv_top_window = nullptr;
  xv_init(DETECT, VGAHI);
}

View* window(int x, int y, int w, int h) {
  View* win = xv_create(XV_WINDOW);
  win->x = static_cast<int16_t>(x);
  win->y = static_cast<int16_t>(y);
  win->width = static_cast<int16_t>(w);
  win->height = static_cast<int16_t>(h);
  std::strcpy(win->name, "Bench");
  View* button = xv_create(XV_BUTTON);
  std::strcpy(button->name, "Button");
  button->x = button->y = 10;
  return win;
}

// A stack of windows 300 x 200, each 20 pixels right of and below the one before.
std::vector<View*> open_stack(int count) {
  std::vector<View*> stack;
  for (int i = 0; i < count; ++i) {
    stack.push_back(window(20 + 20 * i, 20 + 20 * i, 300, 200));
    xv_open(stack.back());
  }
  return stack;
}

void BM_RaiseTheBackWindow(benchmark::State& state) {
  start_toolkit();
  open_stack(static_cast<int>(state.range(0)));
  for (auto _ : state) xv_open(xv_top_window->above);
  state.SetLabel(std::to_string(state.range(0)) + " windows");
  mem_init(mem_default_budget);
}
BENCHMARK(BM_RaiseTheBackWindow)->Arg(2)->Arg(4)->Arg(8);

void BM_OpenAndCloseACoveringWindow(benchmark::State& state) {
  start_toolkit();
  open_stack(3);
  View* cover = window(100, 100, 400, 300);
  for (auto _ : state) {
    xv_open(cover);
    xv_close(cover);
  }
  mem_init(mem_default_budget);
}
BENCHMARK(BM_OpenAndCloseACoveringWindow);

void BM_PrintALine(benchmark::State& state) {
  start_toolkit();
  View* win = window(50, 50, 400, 300);
  View* pane = xv_create(XV_PANE);
  xv_open(win);
  for (auto _ : state) xv_print(pane, "Sweep from 100 Hz to 10000 Hz done.\r\n");
  state.SetItemsProcessed(state.iterations());
  mem_init(mem_default_budget);
}
BENCHMARK(BM_PrintALine);

}  // namespace
