// The window manager: the ring of open windows and the screen blocks that let windows overlap
// without anybody repainting what they uncover.
//
// A window that covers another keeps the pixels under it in its background block; closing it
// puts them back. Raising a covered window peels the windows above it off the screen by
// exchanging each one's image with its background, then lays them back in the new order. A
// window that covers nothing keeps nothing, and the desktop pattern is painted where it was.
//
// Every operation works out what it will allocate before it changes anything; when the largest
// free block is too small it beeps (xv_out_of_memory) and leaves screen and ring as they were.
#include <cstring>

#include "bgi/graphics.h"
#include "pointer/pointer.h"
#include "xview/internal.h"

int16_t xv_quit = 0;
int16_t xv_overlap = 0;
XvBlock* xv_work_block = nullptr;
XvBlock* xv_work_block2 = nullptr;

namespace {

View* back_window() { return xv_top_window->above; }

// The block a window's rectangle needs, as xv_block_size counts it.
uint32_t window_block_size(const View* w) {
  return xv_block_size(w->x, w->y, w->x + w->width, w->y + w->height);
}

// Sets the overlap flags of the windows from the front down to last (both included) against
// w's rectangle and returns the bytes the new backgrounds of the peel will take.
uint32_t mark_overlapped(View* w, View* last) {
  uint32_t need = 0;
  for (View* p = xv_top_window;; p = p->below) {
    if (p != w) {
      p->overlapped = static_cast<int16_t>(xv_overlaps(p, w->x, w->y, w->width, w->height));
      if (p->overlapped) w->overlapped = 1;
    }
    if (p->overlapped && p->background == nullptr) need += p->save_size;
    if (p == last) break;
  }
  return need;
}

// Every peeled window needs its exchange block on top of all the new backgrounds. The sum is
// compared rather than the difference, which would wrap round when need alone is too much.
bool restack_fits(View* last, uint32_t need) {
  const uint64_t free_bytes = xv_largest_free();
  for (View* p = xv_top_window;; p = p->below) {
    if (p->overlapped && uint64_t{need} + p->save_size > free_bytes) return false;
    if (p == last) break;
  }
  return true;
}

void peel(View* last) {
  for (View* p = xv_top_window;; p = p->below) {
    if (p->overlapped) xv_swap_background(p, 1, p->background != nullptr);
    if (p == last) break;
  }
}

void unlink(View* w) {
  w->below->above = w->above;
  w->above->below = w->below;
}

// Links w in front of the front window (w is not in the ring).
void link_in_front(View* w) {
  View* front = xv_top_window;
  w->above = front->above;
  front->above->below = w;
  front->above = w;
  w->below = front;
}

// Lays the peeled windows back, from start up through the ring to the new front.
void lay_back(View* start, View* new_front) {
  for (View* p = start;; p = p->above) {
    if (p->overlapped) {
      xv_overlap = static_cast<int16_t>(xv_overlaps_below(p, p->x, p->y, p->width, p->height));
      xv_swap_background(p, xv_overlap, xv_overlap);
    }
    if (p == new_front) break;
  }
}

// The pointer goes to the middle of the title strip (home is the window) or of the home
// control (placed in the client area, and 6 rows down: half its default height of 12).
void place_pointer(const View* w) {
  const View* home = w->home;
  if (home == nullptr) return;
  if (home == w)
    ptr_move_to(w->x + w->width / 2, w->y + 11);
  else
    ptr_move_to(w->x + xv_client_left + home->x + home->width / 2, w->y + xv_client_top + home->y + 6);
}

// Opening a closed window: fitted, measured, refused when it covers a window and its
// background does not fit, else linked in front, its background kept, and drawn.
void open_closed(View* w) {
  View* front = xv_top_window;
  w->above = front->above;
  w->below = front;
  xv_fit_rect(&w->x, &w->y, &w->width, &w->height, w->min_width, w->min_height);
  w->save_size = window_block_size(w);
  xv_overlap = static_cast<int16_t>(xv_overlaps_below(w, w->x, w->y, w->width, w->height));
  if (xv_overlap && xv_largest_free() < w->save_size) {
    xv_out_of_memory();
    return;
  }
  front->above->below = w;
  front->above = w;
  xv_top_window = w;
  ptr_hide();  // neither the saved background nor the new frame may hold the arrow
  xv_save_background(w);
  w->is_open = 1;
  xv_draw(w, 0);
  xv_restore_viewport();
  place_pointer(w);
}

void redraw_control_title(View* v) {
  xv_client_viewport(v->parent);
  xv_set_fill(xv_face_colour);
  bar(v->x, v->y, v->x + v->width, v->y + v->height);
  xv_full_redraw = 1;
  xv_draw(v, 0);
  xv_full_redraw = 0;
}

}  // namespace

// ---- Geometry ------------------------------------------------------------------------------

void xv_fit_rect(int16_t* x, int16_t* y, int16_t* w, int16_t* h, int min_w, int min_h) {
  const int max_x = getmaxx(), max_y = getmaxy();
  if (*w < min_w) *w = static_cast<int16_t>(min_w);
  else if (*w > max_x) *w = static_cast<int16_t>(max_x);
  if (*h < min_h) *h = static_cast<int16_t>(min_h);
  else if (*h > max_y) *h = static_cast<int16_t>(max_y);
  if (*x < 0) *x = 0;
  else if (*x + *w > max_x) *x = static_cast<int16_t>(max_x - *w);
  if (*y < 0) *y = 0;
  else if (*y + *h > max_y) *y = static_cast<int16_t>(max_y - *h);
}

// Rectangles that only touch along an edge or at a corner overlap.
int xv_overlaps(View* v, int x, int y, int w, int h) {
  const bool across = v->x >= x ? v->x <= x + w : v->x + v->width >= x;
  const bool down = v->y >= y ? v->y <= y + h : v->y + v->height >= y;
  return across && down ? 1 : 0;
}

// Tests the windows below w, down to the back window; w itself never.
int xv_overlaps_below(View* w, int x, int y, int width, int height) {
  View* back = back_window();
  if (w == back) return 0;
  for (View* p = w->below;; p = p->below) {
    if (xv_overlaps(p, x, y, width, height)) return 1;
    if (p == back) return 0;
  }
}

// ---- Background blocks ---------------------------------------------------------------------

void xv_save_background(View* w) {
  if (!xv_overlap) return;
  xv_full_viewport();
  xv_block_alloc(&w->background, w->width, w->height);
  xv_block_get(w->x, w->y, w->x + w->width, w->y + w->height, w->background);
}

// The caller has set the full-screen viewport.
void xv_restore_background(View* w, int release) {
  if (w->background != nullptr) {
    xv_block_put(w->x, w->y, w->background, COPY_PUT);
    if (release) {
      xv_block_free(w->background);
      w->background = nullptr;
    }
    return;
  }
  setfillstyle(xv_desk_pattern, xv_desk_colour);
  bar(w->x, w->y, w->x + w->width, w->y + w->height);
}

// Exchanges the screen at w's rectangle with its background. grab keeps what the screen
// showed (w's image, or what now lies under it); keep copies it into the existing block.
void xv_swap_background(View* w, int grab, int keep) {
  xv_work_block = nullptr;
  if (grab) {
    xv_block_alloc(&xv_work_block, w->width, w->height);
    xv_block_get(w->x, w->y, w->x + w->width, w->y + w->height, xv_work_block);
  }
  xv_restore_background(w, !grab);
  if (keep) {
    xv_block_copy(xv_work_block, w->background);
    xv_block_free(xv_work_block);
  } else {
    w->background = xv_work_block;
  }
  xv_work_block = nullptr;
}

// ---- Ring operations -----------------------------------------------------------------------

void xv_restack(View* w, int to_back) {
  xv_ok = 1;
  xv_full_viewport();
  ptr_hide();
  w->overlapped = 0;
  View* old_front = xv_top_window;
  View* last = to_back ? back_window() : w;
  const uint32_t need = mark_overlapped(w, last);
  if (!restack_fits(last, need)) {
    xv_out_of_memory();
    return;
  }
  peel(last);
  View* start = old_front;
  View* new_front = old_front->below;
  if (!to_back) {
    start = w->above;
    new_front = w;
    unlink(w);
    link_in_front(w);
  }
  xv_top_window = new_front;
  lay_back(start, new_front);
}

void xv_open(View* w) {
  xv_ok = 1;
  if (xv_top_window == nullptr) {
    xv_top_window = w;
    w->above = w->below = w;
  }
  if (w->is_open) {
    if (w == xv_top_window) return;
    xv_restack(w, 0);
    if (xv_ok) xv_restore_viewport();
    return;
  }
  open_closed(w);
}

void xv_close(View* w) {
  if (!w->is_open) return;
  xv_open(w);
  if (!xv_ok) return;
  xv_full_viewport();
  ptr_hide();
  xv_restore_background(w, 1);
  w->is_open = 0;
  if (w->below == xv_top_window) {
    xv_quit = 1;
    xv_top_window = nullptr;
  } else {
    xv_top_window = w->below;
    xv_restore_viewport();
    unlink(w);
  }
  xv_call(w->action, w);
}

void xv_send_back() {
  if (xv_top_window == nullptr) return;
  xv_restack(xv_top_window, 1);
  if (xv_ok) xv_restore_viewport();
}

void xv_set_title(View* v, const char* text) {
  const size_t n = strnlen(text, xv_text_size - 1);
  std::memmove(v->name, text, n);  // text may be the View's own name
  v->name[n] = '\0';
  if (v->kind == XV_LIST || v->parent == nullptr) return;  // a list shows only while selected
  xv_open(v->parent);
  if (xv_ok) {
    ptr_hide();
    if (v->kind == XV_WINDOW)
      xv_draw_title(v);
    else
      redraw_control_title(v);
  }
  xv_restore_viewport();
}
