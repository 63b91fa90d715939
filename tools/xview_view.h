// A View of the toolkit made at a place with a name: the one helper the toolkit's demo, its
// tests and its fuzzers build their windows and controls with.
#pragma once

#include <cstdint>
#include <cstring>

#include "xview/xview.h"

// A new View of that kind at x, y (a window's on the screen, a control's in its window's
// client area), named (cut to fit the name field).
inline View* titled(int kind, int x, int y, const char* name) {
  View* v = xv_create(kind);
  v->x = static_cast<int16_t>(x);
  v->y = static_cast<int16_t>(y);
  std::strncpy(v->name, name, sizeof v->name - 1);
  return v;
}

// A window of that place, extents and title.
inline View* titled_window(int x, int y, int w, int h, const char* title) {
  View* window = titled(XV_WINDOW, x, y, title);
  window->width = static_cast<int16_t>(w);
  window->height = static_cast<int16_t>(h);
  return window;
}
