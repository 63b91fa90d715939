// Pop-up lists: a list View shown as a menu at the pointer, modal until an item is chosen
// with the left button or the selection is cancelled with the middle button (or two at once).
// The right button on an item with a further list opens that list on top, so lists cascade;
// each further list is a nested call, and only the outermost call runs the chosen list's
// action, once every pop-up is off the screen.
#include <algorithm>
#include <cstring>

#include "bgi/graphics.h"
#include "pointer/pointer.h"
#include "xview/internal.h"

View* xv_list_root = nullptr;
View* xv_list_choice = nullptr;

namespace {

constexpr int item_rows = 8;     // pixels per item line
constexpr int first_item_y = 7;  // item i's text starts at y + 8 i + 7
constexpr int mark_room = 16;    // extra width for the ">" marks of further lists
constexpr int min_width = 12;
constexpr int min_height = 20;

struct Popup {
  int16_t x, y, w, h;  // screen rectangle, inclusive extents
};

int item_count(const View* list) { return std::clamp<int>(list->count, 0, xv_max_items); }

const char* item_text(const View* list, int i) {
  const char* text = list->items[i - 1];
  return text != nullptr ? text : "";
}

bool has_sublists(const View* list) {
  for (int i = 1; i <= item_count(list); ++i)
    if (list->sublists[i - 1] != nullptr) return true;
  return false;
}

// At the pointer, as wide as the longest of the title and the items, kept on the screen.
Popup place(const View* list) {
  size_t longest = strnlen(list->name, xv_text_size - 1);
  for (int i = 1; i <= item_count(list); ++i) longest = std::max(longest, std::strlen(item_text(list, i)));
  Popup p{ptr_x, ptr_y, static_cast<int16_t>(8 * longest + 4), static_cast<int16_t>(8 * item_count(list) + 16)};
  if (has_sublists(list)) p.w = static_cast<int16_t>(p.w + mark_room);
  xv_fit_rect(&p.x, &p.y, &p.w, &p.h, min_width, min_height);
  return p;
}

void draw_item(const View* list, const Popup& p, int i, int colour) {
  setcolor(colour);
  outtextxy(p.x + 3, p.y + item_rows * i + first_item_y, item_text(list, i));
}

void draw_popup(const View* list, const Popup& p) {
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
  settextjustify(LEFT_TEXT, TOP_TEXT);
  xv_bevel(p.x, p.y, p.w, p.h, 0, 1);
  xv_bevel(p.x + 3, p.y + 11, p.w - 6, 2, 0, 1);
  // A name filling all 60 bytes has no terminator: it ends at the 59th character.
  char title[xv_text_size];
  const size_t n = strnlen(list->name, xv_text_size - 1);
  std::memcpy(title, list->name, n);
  title[n] = '\0';
  setcolor(list->colour);
  outtextxy(p.x + 3, p.y + 3, title);
  for (int i = 1; i <= item_count(list); ++i) {
    draw_item(list, p, i, i == list->value ? xv_paper_colour : xv_ink_colour);
    if (list->sublists[i - 1] == nullptr) continue;
    setcolor(xv_ink_colour);
    outtextxy(p.x + p.w - 8, p.y + item_rows * i + first_item_y, ">");
  }
}

// The item under the pointer, 0 when none: the pop-up's left and right edges count as outside.
int item_under_pointer(const View* list, const Popup& p) {
  if (!(p.x < ptr_x && ptr_x < p.x + p.w)) return 0;
  const int i = (ptr_y - p.y - first_item_y) / item_rows;  // truncates toward zero
  return i < 1 || i > item_count(list) ? 0 : i;
}

void highlight(View* list, const Popup& p, int i) {
  ptr_hide();
  if (list->value >= 1 && list->value <= item_count(list))
    draw_item(list, p, list->value, xv_ink_colour);
  list->value = static_cast<int16_t>(i);
  draw_item(list, p, i, xv_paper_colour);
  ptr_show();
}

// Acts on the buttons down now; returns true when the selection is cancelled.
bool press(View* list) {
  const int buttons = ptr_buttons;
  if (buttons > ptr_right_button) return true;
  if (list->value < 1 || list->value > item_count(list)) return false;
  if (buttons == ptr_left_button) {
    xv_list_choice = list;
  } else {
    View* further = list->sublists[list->value - 1];
    if (further != nullptr) xv_list_select(further);
  }
  return false;
}

// Highlights what the pointer is over until an item is chosen here or in a further list, or
// the selection is cancelled.
void run(View* list, const Popup& p) {
  ptr_show();
  bool cancelled = false;
  while (!cancelled && xv_list_choice == nullptr) {
    ptr_poll();
    const int i = item_under_pointer(list, p);
    if (i != 0 && i != list->value) highlight(list, p, i);
    if (ptr_buttons != 0) {
      cancelled = press(list);
      xv_wait_release();
    }
  }
}

// Shows the pop-up and runs it; false when there is no memory for what it covers.
bool show(View* list) {
  const Popup p = place(list);
  if (xv_largest_free() < xv_block_size(p.x, p.y, p.x + p.w, p.y + p.h)) {
    xv_out_of_memory();
    return false;
  }
  XvBlock* under = nullptr;
  xv_block_alloc(&under, p.w, p.h);
  ptr_hide();
  xv_block_get(p.x, p.y, p.x + p.w, p.y + p.h, under);
  draw_popup(list, p);
  run(list, p);
  ptr_hide();
  xv_block_put(p.x, p.y, under, COPY_PUT);
  xv_block_free(under);
  return true;
}

}  // namespace

void xv_list_select(View* list) {
  if (list == nullptr || list->kind != XV_LIST) return;
  xv_list_choice = nullptr;
  const bool outermost = xv_list_root == nullptr;
  if (outermost) xv_list_root = list;
  ptr_show();
  xv_wait_release();  // the press that opened the list is over first
  viewporttype saved;
  getviewsettings(&saved);
  xv_full_viewport();
  const bool shown = show(list);
  if (outermost) {
    xv_list_root = nullptr;
    if (shown && xv_list_choice != nullptr) xv_call(xv_list_choice->action, xv_list_choice);
  }
  setviewport(saved.left, saved.top, saved.right, saved.bottom, saved.clip);
}
