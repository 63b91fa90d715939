// A headless toolkit on a fresh surface and heap, for the toolkit's and the pointer's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bgi/graphics.h"
#include "bgi/surface.h"
#include "dos/mouse.h"
#include "tests/support/session_fixture.h"
#include "tools/xview_view.h"
#include "xview/internal.h"

namespace xview_test {

inline int pixel(int x, int y) { return gfx_pixels()[y * gfx_width + x]; }

inline std::vector<uint8_t> screen_copy() {
  return std::vector<uint8_t>(gfx_pixels(), gfx_pixels() + gfx_width * gfx_height);
}

// Pixels of colour inside the screen rectangle (inclusive).
inline int count_colour(int left, int top, int right, int bottom, int colour) {
  int n = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) n += pixel(x, y) == colour;
  return n;
}

inline void start_graphics() {
  gfx_reset();
  int driver = DETECT, mode = 0;
  initgraph(&driver, &mode, "");
}

// The platform's start with graphics on and no mouse driver.
class Toolkit : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    mouse_enable(false);
    start_graphics();
  }

  // An open-looking window on top: drawn, and front window for stretching and xv_call.
  View* top_window(int x, int y, int w, int h, const char* title = "") {
    View* window = titled_window(x, y, w, h, title);
    xv_top_window = window;
    window->above = window->below = window;
    window->is_open = 1;
    return window;
  }
};

}  // namespace xview_test
