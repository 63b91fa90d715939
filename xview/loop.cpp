// The event loop: the program's only main loop. Each cycle produces one event from the
// keyboard or the pointer, hands it to the global hook, then to the window and control under
// the pointer: the controls' built-in press behaviour and their handlers, and the windows'
// raising, moving, resizing and closing. Nothing is queued; one event is dispatched to the end
// before the next is looked for.
//
// Section index
//   1. Events and waiting
//   2. Hit-testing
//   3. Press behaviour of the controls (buttons, text fields, choices, panes)
//   4. Moving and resizing a window
//   5. Dispatch and the loop
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bgi/graphics.h"
#include "dos/keyboard.h"
#include "pointer/pointer.h"
#include "xview/internal.h"

int16_t xv_event = -1;
View* xv_hit_view = nullptr;
int16_t xv_rel_x = 0;
int16_t xv_rel_y = 0;

namespace {

// How much narrower and lower the client area is than its window.
constexpr int client_width_loss = 2 * xv_client_left;
constexpr int client_height_loss = xv_client_top + xv_client_left;
constexpr int grip_reach = 9;  // a press this close to the bottom-right corner resizes

constexpr int16_t press_first = XV_EVENT_BUTTONS + 1;  // presses from no button down
constexpr int16_t press_last = XV_EVENT_BUTTONS + 7;
constexpr int16_t left_press = XV_EVENT_BUTTONS + ptr_left_button;
constexpr int16_t right_press = XV_EVENT_BUTTONS + ptr_right_button;

// ---- 1. Events and waiting -----------------------------------------------------------------

int16_t read_key() {
  const int c = getch();
  return static_cast<int16_t>(c != 0 ? c : XV_EXTENDED_KEY + getch());
}

// One poll of the pointer; -1 when nothing changed.
int16_t poll_pointer() {
  const int16_t old_x = ptr_x, old_y = ptr_y, old_buttons = ptr_buttons;
  ptr_poll();
  if (ptr_buttons != old_buttons)
    return static_cast<int16_t>(XV_EVENT_BUTTONS + 10 * old_buttons + ptr_buttons);
  if (ptr_x != old_x || ptr_y != old_y) return ptr_buttons != 0 ? XV_EVENT_DRAG : XV_EVENT_MOVE;
  return -1;
}

void wait_event() {
  xv_event = -1;
  while (xv_event < 0) xv_event = ptr_key_waiting() ? read_key() : poll_pointer();
}

// ---- 2. Hit-testing ------------------------------------------------------------------------

bool contains(const View* v, int x, int y) {
  return v->x <= x && x <= v->x + v->width && v->y <= y && y <= v->y + v->height;
}

// The first window round the ring from the front whose rectangle holds the pointer.
View* window_under_pointer() {
  View* front = xv_top_window;
  if (front == nullptr) return nullptr;
  View* w = front;
  do {
    if (contains(w, ptr_x, ptr_y)) return w;
    w = w->below;
  } while (w != front);
  return nullptr;
}

// The newest control of the front window under the pointer (xv_rel_* are client-relative).
View* control_under_pointer(View* w) {
  if (w != xv_top_window) return nullptr;
  if (xv_rel_x < 0 || xv_rel_x > w->width - client_width_loss) return nullptr;
  if (xv_rel_y < 0 || xv_rel_y > w->height - client_height_loss) return nullptr;
  for (View* c = w->next; c != nullptr; c = c->next)
    if (contains(c, xv_rel_x, xv_rel_y)) return c;
  return nullptr;
}

// ---- 3. Press behaviour of the controls ----------------------------------------------------

void press_button(View* button) {
  xv_draw(button, 1);
  ptr_show();
  xv_wait_release();  // the action follows wherever the button is released
  ptr_hide();
  xv_draw(button, 0);
}

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The decimal number at the start of text: blanks, an optional sign, digits with an optional
// point and exponent; 0 when the text does not start with one.
double read_number(const char* text) {
  const char* p = text;
  while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  int digits = 0;
  for (; is_digit(*p); ++p) ++digits;
  if (*p == '.')
    for (++p; is_digit(*p); ++p) ++digits;
  if (digits == 0) return 0.0;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (is_digit(*q)) {
      while (is_digit(*q)) ++q;
      p = q;
    }
  }
  return std::strtod(std::string(start, p).c_str(), nullptr);
}

// Converts a numeric field's text; false when an integer lies outside the field's limits.
bool accept_value(View* field) {
  if (field->value_type == 0) return true;
  field->real_value = read_number(field->text);
  if (field->value_type != 2) return true;
  if (field->real_value > field->max_value || field->real_value < field->min_value) return false;
  field->int_value = static_cast<int16_t>(field->real_value);
  return true;
}

// An integer out of range reopens the editor with the cursor on the last character until an
// accepted value is entered. (An empty text reopens too, with the cursor at the start.)
// The edit box starts after the label, whose name may fill all 60 bytes without a terminator.
int label_width(const View* field) {
  char label[xv_text_size];
  const size_t n = strnlen(field->name, xv_text_size - 1);
  std::memcpy(label, field->name, n);
  label[n] = '\0';
  return textwidth(label);
}

void edit_field(View* field) {
  const int x = xv_field_edit_x(field);
  int cursor = static_cast<int>(strnlen(field->text, xv_text_size - 1)) + 1;
  for (;;) {
    xv_edit_text(field->text, x, field->y, cursor, field->field_width);
    if (accept_value(field)) break;
    const int length = static_cast<int>(strnlen(field->text, xv_text_size - 1));
    cursor = length > 0 ? length : 1;
  }
  xv_draw(field, 0);
}

// The item whose box holds rel_x (the last one for a press right of them all); 0 on the label.
int choice_item_at(const View* choice, int rel_x) {
  int position = static_cast<int>(strnlen(choice->name, xv_text_size - 1)) * 8 + 4;
  if (rel_x <= position || choice->count < 1) return 0;
  const int count = choice->count < xv_max_items ? choice->count : xv_max_items;
  for (int i = 1; i <= count; ++i) {
    const char* item = choice->items[i - 1] != nullptr ? choice->items[i - 1] : "";
    position += static_cast<int>(std::strlen(item)) * 8 + 5;
    if (position >= rel_x || i == count) return i;
  }
  return 0;
}

void press_choice(View* choice) {
  const int item = choice_item_at(choice, xv_rel_x);
  if (item == 0) return;
  if (choice->exclusive)
    choice->value = static_cast<int16_t>(item);
  else
    choice->value = static_cast<int16_t>(choice->value ^ (1 << (item - 1)));
  xv_draw(choice, 0);
}

void press_control(View* c) {
  switch (c->kind) {
    case XV_BUTTON: press_button(c); break;
    case XV_TEXT: edit_field(c); break;
    case XV_CHOICE: press_choice(c); break;
    case XV_PANE: xv_pane_scroll(c, xv_rel_x, xv_rel_y); break;
    default: break;
  }
}

// ---- 4. Moving and resizing a window -------------------------------------------------------

struct Rect {
  int16_t x, y, w, h;
  bool operator==(const Rect&) const = default;
};

Rect rect_of(const View* w) { return Rect{w->x, w->y, w->width, w->height}; }

void outline(const Rect& r) { rectangle(r.x, r.y, r.x + r.w, r.y + r.h); }

// Follows the pointer with an exclusive-or outline until the buttons are released.
Rect drag_outline(View* w, bool resize) {
  xv_full_viewport();
  setcolor(xv_paper_colour);
  setwritemode(XOR_PUT);
  ptr_hide();
  Rect r = rect_of(w);
  outline(r);
  while (ptr_buttons != 0) {
    const int16_t x = ptr_x, y = ptr_y;
    ptr_poll();
    const int dx = ptr_x - x, dy = ptr_y - y;
    if (dx == 0 && dy == 0) continue;
    outline(r);
    if (resize) {
      r.w = static_cast<int16_t>(r.w + dx);
      r.h = static_cast<int16_t>(r.h + dy);
    } else {
      r.x = static_cast<int16_t>(r.x + dx);
      r.y = static_cast<int16_t>(r.y + dy);
    }
    outline(r);
  }
  outline(r);
  setwritemode(COPY_PUT);
  return r;
}

// A resize frees the old background before it takes the new one, so a large enough old block
// makes room; one that was never allocated makes none. The old block's strips may lie in
// separate holes that, freed, hold no piece the new block needs: what the heap would give is
// checked while the old block is still held, so a shortage is refused before anything changes.
bool resize_fits(const View* w, const Rect& r, uint32_t need, bool enough) {
  if (!xv_overlap || enough) return true;
  return w->background != nullptr && w->save_size >= need &&
         xv_block_fits_after_free(w->background, r.w, r.h);
}

// A move keeps its background block; without one it needs a second block while it exchanges.
bool move_fits(const View* w, uint32_t need, bool enough) {
  return enough && (w->background != nullptr || !xv_overlap || xv_largest_free() / 2 >= need);
}

void apply_resize(View* w, const Rect& r, uint32_t need) {
  xv_restore_background(w, 1);
  w->x = r.x, w->y = r.y, w->width = r.w, w->height = r.h;
  w->save_size = need;
  xv_save_background(w);
  xv_draw(w, 0);
}

void apply_move(View* w, const Rect& r) {
  if (xv_overlap && w->background == nullptr) xv_block_alloc(&xv_work_block2, w->width, w->height);
  xv_block_alloc(&xv_work_block, w->width, w->height);
  xv_block_get(w->x, w->y, w->x + w->width, w->y + w->height, xv_work_block);
  xv_restore_background(w, !xv_overlap);
  const int dx = r.x - w->x, dy = r.y - w->y;
  w->x = r.x, w->y = r.y;
  if (xv_overlap) {
    if (w->background == nullptr) w->background = xv_work_block2;
    xv_work_block2 = nullptr;
    xv_block_get(r.x, r.y, r.x + r.w, r.y + r.h, w->background);
  }
  xv_block_put(r.x, r.y, xv_work_block, COPY_PUT);
  w->client.left = static_cast<int16_t>(w->client.left + dx);
  w->client.right = static_cast<int16_t>(w->client.right + dx);
  w->client.top = static_cast<int16_t>(w->client.top + dy);
  w->client.bottom = static_cast<int16_t>(w->client.bottom + dy);
  xv_block_free(xv_work_block);
  xv_work_block = nullptr;
}

// The front window follows a left press: from within reach of the grip it resizes, from
// anywhere else it moves. Refused for lack of memory, it stays as it was.
void move_or_resize(View* w) {
  const bool resize = std::abs(ptr_x - (w->x + w->width)) <= grip_reach &&
                      std::abs(ptr_y - (w->y + w->height)) <= grip_reach;
  Rect r = drag_outline(w, resize);
  if (r == rect_of(w)) return;
  xv_fit_rect(&r.x, &r.y, &r.w, &r.h, w->min_width, w->min_height);
  xv_overlap = static_cast<int16_t>(xv_overlaps_below(xv_top_window, r.x, r.y, r.w, r.h));
  const uint32_t need = xv_block_size(r.x, r.y, r.x + r.w, r.y + r.h);
  const bool enough = xv_largest_free() >= need;
  xv_ok = (resize ? resize_fits(w, r, need, enough) : move_fits(w, need, enough)) ? 1 : 0;
  if (!xv_ok) {
    xv_out_of_memory();
    return;
  }
  if (resize)
    apply_resize(w, r, need);
  else
    apply_move(w, r);
}

// ---- 5. Dispatch and the loop --------------------------------------------------------------

bool fresh_press(int event) { return event >= press_first && event <= press_last; }

void control_event(View* w, View* c) {
  xv_client_viewport(w);
  xv_rel_x = static_cast<int16_t>(xv_rel_x - c->x);
  xv_rel_y = static_cast<int16_t>(xv_rel_y - c->y);
  if (xv_event == left_press) {
    ptr_hide();
    press_control(c);
    if (c->kind != XV_CANVAS) xv_call(c->action, c);
  } else if (xv_event == right_press && c->popup != nullptr) {
    xv_list_select(c->popup);
  }
  xv_call(c->on_event, c);
}

// A fresh press on the front window outside its controls.
void window_press(View* w) {
  if (xv_event == right_press && w->popup != nullptr) {
    xv_list_select(w->popup);
  } else if (xv_event > right_press && w->closable) {
    xv_wait_release();
    xv_close(w);
  } else if (xv_event == left_press) {
    move_or_resize(w);
  }
}

// A press on a covered window raises it and then goes round again with the same event, so
// that one click both raises a window and acts in it.
void dispatch() {
  for (;;) {
    View* w = window_under_pointer();
    if (w == nullptr) return;
    xv_rel_x = static_cast<int16_t>(ptr_x - w->x - xv_client_left);
    xv_rel_y = static_cast<int16_t>(ptr_y - w->y - xv_client_top);
    xv_hit_view = control_under_pointer(w);
    if (xv_hit_view != nullptr) return control_event(w, xv_hit_view);
    if (!fresh_press(xv_event)) return xv_call(w->on_event, w);
    if (w == xv_top_window) return window_press(w);
    xv_open(w);
    if (!xv_ok) return;
  }
}

void cycle() {
  ptr_show();
  wait_event();
  if (xv_event_hook != nullptr) xv_event_hook();
  dispatch();
}

}  // namespace

int xv_field_edit_x(const View* field) { return field->x + label_width(field) + 7; }

void xv_wait_release() {
  do ptr_poll();
  while (ptr_buttons != 0);
}

void xv_main_loop(View* window) {
  xv_open(window);
  if (!xv_ok) return;
  xv_wait_release();
  xv_quit = 0;
  do cycle();
  while (!xv_quit);
}
