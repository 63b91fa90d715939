// View records: creation with their defaults, items of choices and lists, and the handler call.
#include <cstring>
#include <new>

#include "bgi/graphics.h"
#include "dos/memory.h"
#include "pointer/pointer.h"
#include "xview/internal.h"

View* xv_build_window = nullptr;
View* xv_last_view = nullptr;
View* xv_top_window = nullptr;
int16_t xv_full_redraw = 0;
int16_t xv_pane_size = 1000;
int16_t xv_field_width = 20;

namespace {

bool is_control(int kind) { return kind >= XV_BUTTON && kind <= XV_PANE; }

// The heap record, all zero: null links, empty texts, no items.
View* allocate_view() {
  void* memory = mem_alloc(sizeof(View));
  if (memory == nullptr) dos_assert_fail("obj!=NULL", "XVIEW", 419);
  std::memset(memory, 0, sizeof(View));
  return ::new (memory) View;
}

void set_common_defaults(View* view, int kind) {
  view->action = xv_no_handler;
  view->on_event = xv_no_handler;
  view->popup = nullptr;
  view->kind = static_cast<int16_t>(kind);
  view->colour = xv_ink_colour;
  view->fill_colour = xv_paper_colour;
  view->x = 0;
  view->y = 0;
  view->width = 99;
  view->height = 12;
  view->name[0] = '\0';
}

void set_window_defaults(View* window) {
  window->is_open = 0;
  window->closable = 1;
  window->background = nullptr;
  window->min_width = 99;
  window->min_height = 99;
  window->height = 99;
  window->home = nullptr;
  xv_build_window = window;
}

void set_text_defaults(View* field) {
  field->field_width = xv_field_width;
  field->text[0] = '\0';
  field->int_value = 0;
  field->real_value = 0.0;
  field->min_value = -32767;
  field->max_value = 32767;
  field->value_type = 0;
}

// The ring comes from the same heap as the View and stops the program the same way.
void set_pane_defaults(View* pane) {
  pane->fill_width = 1;
  pane->fill_height = 1;
  pane->last_index = xv_pane_size;
  pane->ring = static_cast<uint8_t*>(mem_alloc(static_cast<uint32_t>(pane->last_index) + 1));
  if (pane->ring == nullptr) dos_assert_fail("obj->ring!=NULL", "XVIEW", 419);
  pane->oldest_pos = pane->top_pos = pane->write_pos = 0;
  // Drawing sets these before any output; giving them the values of an empty page keeps a
  // pane that is printed to before it is drawn well defined.
  pane->cur_x = 3;
  pane->cur_y = 0;
  pane->draw_pos = 0;
}

void set_kind_defaults(View* view) {
  switch (view->kind) {
    case XV_WINDOW: set_window_defaults(view); break;
    case XV_BUTTON:
    case XV_IMAGE:
      view->is_image = 0;
      view->image = nullptr;
      break;
    case XV_TEXT: set_text_defaults(view); break;
    case XV_CHOICE:
    case XV_LIST:
      view->count = 0;
      view->value = 0;
      for (int i = 0; i < xv_max_items; ++i) view->items[i] = nullptr;
      for (int i = 0; i < xv_max_items; ++i) view->sublists[i] = nullptr;
      break;
    case XV_CANVAS:
      view->fill_width = 1;
      view->fill_height = 1;
      break;
    case XV_PANE: set_pane_defaults(view); break;
    default: break;
  }
}

// Text, line and write settings every handler may rely on when it starts and must leave.
void reset_drawing_state() {
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
  settextjustify(LEFT_TEXT, TOP_TEXT);
  setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
  setwritemode(COPY_PUT);
}

}  // namespace

// A control created before any window has no window to join: it is made, but linked nowhere
// and has no parent, so it is never drawn or hit.
View* xv_create(int kind) {
  View* view = allocate_view();
  if (is_control(kind) && xv_build_window != nullptr) {
    view->next = xv_build_window->next;
    xv_build_window->next = view;
  }
  xv_last_view = view;
  set_common_defaults(view, kind);
  set_kind_defaults(view);
  view->parent = xv_build_window;
  return view;
}

// Only choices and lists have items; for any other last View the call is ignored.
void xv_add_item(const char* text) {
  View* view = xv_last_view;
  if (view == nullptr || (view->kind != XV_CHOICE && view->kind != XV_LIST)) return;
  if (view->count >= xv_max_items) return;
  view->items[view->count] = text;
  ++view->count;
}

void xv_no_handler(View* /*view*/) {}

void xv_no_hook() {}

void xv_call(Handler handler, View* view) {
  if (handler == xv_no_handler || handler == nullptr) return;
  viewporttype saved;
  getviewsettings(&saved);
  if (xv_top_window != nullptr) {
    const ViewportRecord& c = xv_top_window->client;
    setviewport(c.left, c.top, c.right, c.bottom, c.clip);
  }
  ptr_hide();
  handler(view);
  setviewport(saved.left, saved.top, saved.right, saved.bottom, saved.clip);
  reset_drawing_state();
}
