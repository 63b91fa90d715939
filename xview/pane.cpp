// Text panes: the toolkit's output console. A pane keeps the most recent characters in a ring,
// renders them in the small stroked font a page at a time (no line scrolling: a line that
// would not fit clears the text area and starts again at the top) and shows with its scroll
// bar where the page lies in what is stored.
//
// Ring rules: indices 0..last_index; the stored text runs from oldest_pos up to, not
// including, write_pos, so at most last_index characters are kept. The page on display shows
// top_pos up to draw_pos, the next character to render.
#include "bgi/graphics.h"
#include "xview/internal.h"

int16_t xv_pane_page_limit = -1;

namespace {

constexpr int line_step = 8;      // pixels from one line to the next
constexpr int left_margin = 3;    // cur_x of a line start
constexpr int wrap_margin = 7;    // a glyph starting past text_width - 7 could cross the edge
constexpr int bottom_margin = 12; // a line needs this much room below its cur_y
constexpr int arrow_rows = 10;    // height of each scroll arrow's zone at the trough's ends

uint16_t forward_distance(uint16_t from, uint16_t to, int16_t last_index) {
  return xv_ring_distance(to, static_cast<uint16_t>(-from), last_index);
}

// Stores one character; a full ring drops its oldest, carrying along a page start or render
// position that sat on it.
void store(View* pane, uint8_t c) {
  const int16_t last = pane->last_index;
  pane->ring[pane->write_pos] = c;
  xv_ring_next(&pane->write_pos, last);
  if (pane->write_pos != pane->oldest_pos) return;
  if (pane->top_pos == pane->oldest_pos) xv_ring_next(&pane->top_pos, last);
  if (pane->draw_pos == pane->oldest_pos) xv_ring_next(&pane->draw_pos, last);
  xv_ring_next(&pane->oldest_pos, last);
}

void draw_glyph(View* pane, uint8_t c) {
  const char glyph[2] = {static_cast<char>(c), '\0'};
  moveto(pane->x + pane->cur_x, pane->y + pane->cur_y);
  outtext(glyph);
  pane->cur_x = static_cast<int16_t>(getx() - pane->x);
}

// Renders from draw_pos up to write_pos; stops early, leaving draw_pos on the character that
// would start the next page, once the page limit has been reached.
void render(View* pane, int16_t* pages) {
  settextstyle(SMALL_FONT, HORIZ_DIR, 4);
  while (pane->draw_pos != pane->write_pos) {
    const uint8_t c = pane->ring[pane->draw_pos];
    if (pane->cur_x + wrap_margin > pane->text_width && c != '\r') {
      pane->cur_x = left_margin;
      pane->cur_y = static_cast<int16_t>(pane->cur_y + line_step);
    }
    if (pane->cur_y + bottom_margin > pane->height) {
      if (*pages == xv_pane_page_limit) return;
      xv_pane_clear(pane, pages);
    }
    if (c == '\n')
      pane->cur_y = static_cast<int16_t>(pane->cur_y + line_step);
    else if (c == '\r')
      pane->cur_x = left_margin;
    else
      draw_glyph(pane, c);
    xv_ring_next(&pane->draw_pos, pane->last_index);
  }
}

// The thumb spans the page's share of the stored text, at the page's place in it.
void draw_scroll_bar(View* pane) {
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
  xv_set_fill(xv_pressed_colour);
  const int16_t last = pane->last_index;
  const int track = pane->height - 2 * arrow_rows;
  const uint16_t total = forward_distance(pane->oldest_pos, pane->write_pos, last);
  int length = track;
  int top = pane->y + arrow_rows;
  if (total != 0) {
    const double shown = forward_distance(pane->top_pos, pane->draw_pos, last);
    const double before = forward_distance(pane->oldest_pos, pane->top_pos, last);
    length = static_cast<int>(shown * track / total);
    top = pane->y + arrow_rows + static_cast<int>(before * track / total);
  }
  const int sx = pane->x + pane->text_width;
  bar(sx + 5, pane->y + arrow_rows, sx + 11, top);
  bar(sx + 5, top + length, sx + 11, pane->y + pane->height - arrow_rows);
  if (length > 0) xv_bevel(sx + 5, top, 6, length, 0, 1);
}

// Steps top_pos back to a line start: past `target` line feeds, or to the oldest character.
void back_to_line_start(View* pane, int target) {
  const int16_t last = pane->last_index;
  if (pane->top_pos == pane->oldest_pos) return;
  int line_feeds = 0;
  do {
    xv_ring_prev(&pane->top_pos, last);
    if (pane->ring[pane->top_pos] == '\n') ++line_feeds;
  } while (pane->top_pos != pane->oldest_pos && line_feeds != target);
  if (pane->top_pos != pane->oldest_pos) xv_ring_next(&pane->top_pos, last);
}

// One line on: the page starts after the first line feed at or after the old top, but never
// beyond what the page showed.
void next_line(View* pane) {
  int line_feeds = 0;
  while (pane->top_pos != pane->draw_pos && line_feeds == 0) {
    if (pane->ring[pane->top_pos] == '\n') ++line_feeds;
    xv_ring_next(&pane->top_pos, pane->last_index);
  }
}

void jump(View* pane, int rel_y) {
  const int16_t last = pane->last_index;
  const uint16_t total = forward_distance(pane->oldest_pos, pane->write_pos, last);
  const int track = pane->height - 2 * arrow_rows;
  // A pane too short for a track has its arrows only; the jump then goes to the start.
  const int offset = track > 0 ? static_cast<int>(total * (rel_y - arrow_rows) / static_cast<double>(track)) : 0;
  pane->top_pos = xv_ring_distance(pane->oldest_pos, static_cast<uint16_t>(offset), last);
  back_to_line_start(pane, 1);
}

}  // namespace

// ---- Ring indices --------------------------------------------------------------------------

void xv_ring_next(uint16_t* index, int16_t last_index) {
  *index = *index < static_cast<uint16_t>(last_index) ? static_cast<uint16_t>(*index + 1) : 0;
}

void xv_ring_prev(uint16_t* index, int16_t last_index) {
  *index = *index > 0 ? static_cast<uint16_t>(*index - 1) : static_cast<uint16_t>(last_index);
}

uint16_t xv_ring_distance(uint16_t a, uint16_t b, int16_t last_index) {
  const auto sum = static_cast<uint16_t>(a + b + last_index + 1);
  return static_cast<uint16_t>(uint32_t{sum} % (static_cast<uint32_t>(last_index) + 1));
}

// ---- Output --------------------------------------------------------------------------------

void xv_pane_clear(View* pane, int16_t* page_counter) {
  pane->cur_x = left_margin;
  pane->cur_y = 0;
  bar3d(pane->x, pane->y, pane->x + pane->text_width, pane->y + pane->height, 0, 0);
  pane->top_pos = pane->draw_pos;
  ++*page_counter;
}

void xv_print(View* pane, const char* text) {
  int16_t pages = 0;
  if (pane->parent == nullptr) return;  // made before any window: it has nowhere to show
  if (pane->parent != xv_top_window) {
    xv_open(pane->parent);
    if (pane->parent != xv_top_window) {
      xv_pane_page_limit = -1;  // no room to bring the window up: the text is dropped
      return;
    }
  }
  xv_client_viewport(xv_top_window);
  setfillstyle(SOLID_FILL, pane->fill_colour);
  setcolor(pane->colour);
  // Ordinary output goes on after what the page shows, never with what a repaint left out.
  if (xv_pane_page_limit == -1) pane->draw_pos = pane->write_pos;
  for (const char* p = text; *p != '\0'; ++p) store(pane, static_cast<uint8_t>(*p));
  if (pane->draw_pos == pane->write_pos)
    xv_pane_clear(pane, &pages);
  else
    render(pane, &pages);
  draw_scroll_bar(pane);
  xv_restore_viewport();
  xv_pane_page_limit = -1;
}

// A press on the scroll bar column: the bottom arrow one line on, the top arrow one line back,
// the track between jumps there; a press on the text changes nothing.
void xv_pane_scroll(View* pane, int rel_x, int rel_y) {
  if (rel_x <= pane->width - 11) return;
  if (rel_y > pane->height - arrow_rows)
    next_line(pane);
  else if (rel_y >= arrow_rows)
    jump(pane, rel_y);
  else
    back_to_line_start(pane, 2);
  pane->draw_pos = pane->top_pos;
  pane->cur_y = pane->height;
  xv_pane_page_limit = 1;
  xv_print(pane, "");
}
