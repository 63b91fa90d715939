// Drawing of every kind of View in the toolkit's one look: flat face-coloured areas framed by
// one-pixel 3-D edges, text in the 8 x 8 font at 8 pixels a character.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bgi/graphics.h"
#include "xview/internal.h"

namespace {

int text_length(const char* text, int limit) {
  return static_cast<int>(strnlen(text, static_cast<size_t>(limit)));
}

// Width a control takes for a text: 8 pixels a character and 4 for the margins.
int text_measure(const char* text) { return text_length(text, xv_text_size - 1) * 8 + 4; }

// Writes at most count characters of text.
void write_cut(int x, int y, const char* text, int count) {
  char cut[xv_text_size];
  const int n = std::clamp(text_length(text, xv_text_size - 1), 0, std::max(count, 0));
  std::memcpy(cut, text, static_cast<size_t>(n));
  cut[n] = '\0';
  outtextxy(x, y, cut);
}

// A name at (x + 3, y + 3) in the View's colour; a name filling all 60 bytes without its
// terminator still ends at the 59th character.
void write_name(const View* view) {
  setcolor(view->colour);
  write_cut(view->x + 3, view->y + 3, view->name, xv_text_size - 1);
}

bool two_colour_display() { return getmaxcolor() == 1; }

// ---- Labels, buttons, images --------------------------------------------------------------

// The label of a text field or choice; its parts start at x + width.
void draw_label(View* view) {
  view->width = static_cast<int16_t>(text_measure(view->name));
  if (!xv_full_redraw) return;
  write_name(view);
}

void draw_text_button(View* button, int pressed) {
  button->width = static_cast<int16_t>(text_measure(button->name));
  xv_bevel(button->x, button->y, button->width, button->height, pressed, 1);
  write_name(button);
}

// Only a full redraw draws the bitmap; a press redraws the frame alone. When the file cannot
// be read the button shows its name instead, so it can still be recognised and pressed.
void draw_bitmap_button(View* button, int pressed) {
  if (xv_full_redraw) {
    if (!xv_bitmap_draw(button->x + 3, button->y + 3, &button->width, &button->height,
                        &button->image, button->name)) {
      draw_text_button(button, pressed);
      return;
    }
    button->width = static_cast<int16_t>(button->width + 6);
    button->height = static_cast<int16_t>(button->height + 6);
  }
  xv_bevel(button->x, button->y, button->width, button->height, pressed, 0);
}

void draw_button(View* button, int pressed) {
  if (button->is_image)
    draw_bitmap_button(button, pressed);
  else
    draw_text_button(button, pressed);
}

void draw_image(View* image) {
  if (image->is_image) {
    if (xv_full_redraw)
      xv_load_bitmap(image->x, image->y, &image->width, &image->height, &image->image,
                     image->name);
    return;
  }
  image->width = static_cast<int16_t>(text_measure(image->name));
  write_name(image);
}

// ---- Text fields and choices --------------------------------------------------------------

// The general number format with 15 significant digits.
void format_value(View* field) {
  if (field->value_type == 2)
    std::snprintf(field->text, sizeof field->text, "%.15g", static_cast<double>(field->int_value));
  else if (field->value_type == 1)
    std::snprintf(field->text, sizeof field->text, "%.15g", field->real_value);
}

void draw_text_field(View* field) {
  const int w = field->width;  // the label width just set
  format_value(field);
  const int c = field->field_width * 8 + 4;
  xv_bevel(field->x + w, field->y + 10, c, 2, 0, 1);
  bar(field->x + w + 3, field->y, field->x + w + c - 3, field->y + 7);
  setcolor(field->colour);
  write_cut(field->x + w + 3, field->y, field->text, field->field_width);
  field->width = static_cast<int16_t>(field->width + c);
}

// Chosen items as a 16-bit set: items beyond the 16th are never shown chosen.
uint16_t chosen_mask(const View* choice) {
  if (!choice->exclusive) return static_cast<uint16_t>(choice->value);
  const int bit = choice->value - 1;
  return bit >= 0 && bit < 16 ? static_cast<uint16_t>(1u << bit) : 0;
}

void draw_choice(View* choice) {
  const uint16_t mask = chosen_mask(choice);
  const int count = std::clamp<int>(choice->count, 0, xv_max_items);
  for (int i = 1; i <= count; ++i) {
    const char* item = choice->items[i - 1] ? choice->items[i - 1] : "";
    const int s = static_cast<int>(std::strlen(item)) * 8 + 5;
    const int chosen = i <= 16 && ((mask >> (i - 1)) & 1);
    xv_bevel(choice->x + choice->width, choice->y, s - 1, choice->height, chosen, 1);
    setcolor(choice->colour);
    outtextxy(choice->x + choice->width + 3, choice->y + 3, item);
    choice->width = static_cast<int16_t>(choice->width + s);
  }
}

// ---- Canvases and panes -------------------------------------------------------------------

// A stretched canvas or pane fills the rest of the front window's client area.
void stretch(View* view) {
  if (xv_top_window == nullptr) return;
  if (view->fill_width) view->width = static_cast<int16_t>(xv_top_window->width - 10 - view->x);
  if (view->fill_height)
    view->height = static_cast<int16_t>(xv_top_window->height - 27 - view->y);
}

void draw_canvas(View* canvas) {
  setcolor(canvas->colour);
  setfillstyle(SOLID_FILL, canvas->fill_colour);
  stretch(canvas);
  bar3d(canvas->x, canvas->y, canvas->x + canvas->width, canvas->y + canvas->height, 0, 0);
  if (xv_top_window != nullptr) {
    // The outline's inside edges in screen coordinates: the client area starts 5 and 22 in.
    View* w = xv_top_window;
    w->client.left = static_cast<int16_t>(w->x + canvas->x + 6);
    w->client.top = static_cast<int16_t>(w->y + canvas->y + 23);
    w->client.right = static_cast<int16_t>(w->x + canvas->x + canvas->width + 4);
    w->client.bottom = static_cast<int16_t>(w->y + canvas->y + canvas->height + 21);
    w->client.clip = 1;
  }
  xv_call(canvas->action, canvas);
}

// Each arrow is a 7 x 7 triangle lit from the top left: outline in one edge colour, filled
// with the face colour, then the lit (or shaded) edge drawn over.
void draw_up_arrow(const View* pane) {
  moveto(pane->x + pane->text_width + 5, pane->y + 8);
  setcolor(xv_shadow_colour);
  linerel(6, 0);
  linerel(-3, -6);
  linerel(-3, 5);
  xv_set_fill(xv_face_colour);
  floodfill(getx() + 2, gety() - 2, xv_shadow_colour);
  setcolor(xv_light_colour);
  linerel(3, -5);
}

void draw_down_arrow(const View* pane) {
  moveto(pane->x + pane->text_width + 5, pane->y + pane->height - 8);
  setcolor(xv_light_colour);
  linerel(6, 0);
  linerel(-3, 6);
  linerel(-3, -5);
  xv_set_fill(xv_face_colour);
  floodfill(getx() + 2, gety() + 2, xv_light_colour);
  setcolor(xv_shadow_colour);
  moverel(6, -1);
  linerel(-3, 6);
}

void draw_pane(View* pane) {
  stretch(pane);
  pane->text_width = static_cast<int16_t>(pane->width - 13);
  xv_bevel(pane->x + pane->text_width + 3, pane->y, 10, pane->height, 1, 1);
  draw_up_arrow(pane);
  draw_down_arrow(pane);
  // One page from top_pos: the first character starts a new page.
  pane->cur_y = pane->height;
  pane->draw_pos = pane->top_pos;
  xv_pane_page_limit = 1;
  xv_print(pane, "");
  xv_client_viewport(pane->parent);
}

// ---- Windows -----------------------------------------------------------------------------

void draw_window(View* window) {
  xv_full_viewport();
  xv_bevel(window->x, window->y, window->width, window->height, 0, 1);
  xv_draw_title(window);
  // Resize grip: two steps climbing from the bottom edge to the right edge.
  setcolor(xv_light_colour);
  moveto(window->width - 9, window->height);
  linerel(0, -4);
  linerel(5, 0);
  linerel(0, -5);
  linerel(4, 0);
  xv_client_viewport(window);
  viewporttype vp;
  getviewsettings(&vp);
  window->client = ViewportRecord{static_cast<int16_t>(vp.left), static_cast<int16_t>(vp.top),
                                  static_cast<int16_t>(vp.right), static_cast<int16_t>(vp.bottom),
                                  static_cast<int16_t>(vp.clip)};
  xv_full_redraw = 1;
  for (View* child = window->next; child != nullptr; child = child->next) xv_draw(child, 0);
  xv_full_redraw = 0;
}

}  // namespace

void xv_draw(View* view, int pressed) {
  if (view == nullptr) return;
  if (view->kind == XV_TEXT || view->kind == XV_CHOICE) draw_label(view);
  switch (view->kind) {
    case XV_WINDOW: draw_window(view); break;
    case XV_BUTTON: draw_button(view, pressed); break;
    case XV_TEXT: draw_text_field(view); break;
    case XV_CHOICE: draw_choice(view); break;
    case XV_IMAGE: draw_image(view); break;
    case XV_CANVAS: draw_canvas(view); break;
    case XV_PANE: draw_pane(view); break;
    default: break;  // a list is drawn only while it is shown
  }
}

void xv_set_fill(int colour) {
  if (two_colour_display())
    setfillpattern(xv_dither_pattern, colour);
  else
    setfillstyle(SOLID_FILL, colour);
}

// The frame is drawn after the fill, so the edges stay whole; the drawing colour is left at
// the bottom-right colour.
void xv_bevel(int x, int y, int w, int h, int pressed, int filled) {
  const int top_left = pressed ? xv_shadow_colour : xv_light_colour;
  const int bottom_right = pressed ? xv_light_colour : xv_shadow_colour;
  const int fill = pressed ? xv_pressed_colour : xv_face_colour;
  const int right = x + w, bottom = y + h;
  if (filled) {
    xv_set_fill(fill);
    bar(x + 1, y + 1, right - 1, bottom - 1);
  }
  moveto(x, bottom);
  setcolor(top_left);
  lineto(x, y);
  lineto(right, y);
  setcolor(bottom_right);
  lineto(right, bottom);
  lineto(x, bottom);
}

void xv_full_viewport() { setviewport(0, 0, getmaxx(), getmaxy(), 0); }

void xv_client_viewport(View* window) {
  if (window == nullptr) return;
  setviewport(window->x + xv_client_left, window->y + xv_client_top,
              window->x + window->width - xv_client_left, window->y + window->height - xv_client_left, 1);
}

void xv_restore_viewport() {
  if (xv_top_window == nullptr) return;
  const ViewportRecord& c = xv_top_window->client;
  setviewport(c.left, c.top, c.right, c.bottom, c.clip);
}

void xv_draw_title(View* window) {
  setviewport(window->x, window->y, window->x + window->width, window->y + window->height, 1);
  xv_bevel(5, 5, window->width - 10, 12, 1, 1);
  setcolor(window->colour);
  settextjustify(CENTER_TEXT, TOP_TEXT);
  write_cut(window->width / 2, 8, window->name, (window->width - 10) / 8);
  settextjustify(LEFT_TEXT, TOP_TEXT);
}
