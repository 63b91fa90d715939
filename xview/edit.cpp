// The one-line editor of text fields: modal, it reads the keyboard until Enter and edits the
// field's text in place, drawing the visible part into the edit box one 8 x 8 cell a
// character with a coloured cursor cell, and scrolling sideways when the text is wider than
// the box. There is no cancel: what was typed is kept.
//
// Positions count from 1: position p is text[p - 1], and length + 1 is the terminator.
#include <cstring>

#include "bgi/graphics.h"
#include "dos/keyboard.h"
#include "xview/internal.h"

char xv_last_entry[xv_text_size] = "";

namespace {

constexpr int max_length = xv_text_size - 1;  // 59 characters and the terminator
constexpr int cell = 8;                       // pixels per character cell, each way

// BIOS scan codes of the extended keys the editor knows (they arrive after a 0 from getch).
constexpr int scan_home = 71;
constexpr int scan_left = 75;
constexpr int scan_right = 77;
constexpr int scan_end = 79;
constexpr int scan_insert = 82;
constexpr int scan_delete = 83;

constexpr int key_backspace = 8;
constexpr int key_enter = 13;
constexpr int key_ctrl_r = 18;
constexpr int last_control_key = 27;  // Tab, Esc and the other control keys do nothing

struct Editor {
  char* text;
  int x, y;     // the box's top-left corner in the current viewport
  int width;    // visible cells
  int cursor;   // position of the cursor cell
  int first;    // first visible position
  bool done;
  bool fresh;   // no key handled yet: the first typed character replaces the whole text
};

int length(const Editor& e) { return static_cast<int>(strnlen(e.text, max_length)); }

void fill_cell(int x, int y) { bar(x, y, x + cell - 1, y + cell - 1); }

void draw_cell(const Editor& e, int p) {
  char glyph[2] = {e.text[p - 1], '\0'};
  if (p == e.cursor) {
    setcolor(xv_insert_mode ? xv_insert_cursor_colour : xv_cursor_colour);
    if (glyph[0] == ' ' || glyph[0] == '\0') glyph[0] = '_';
  } else {
    setcolor(xv_edit_colour);
  }
  fill_cell(getx(), gety());
  outtext(glyph);
}

// The visible positions, the cursor cell even when it is the terminator, then the face fill
// to the end of the box.
void draw(const Editor& e) {
  moveto(e.x, e.y);
  const int n = length(e);
  for (int p = e.first; p - e.first < e.width && (p <= n || p == e.cursor); ++p) draw_cell(e, p);
  const int box_right = e.x + cell * e.width - 1;
  if (getx() <= box_right) bar(getx(), e.y, box_right, e.y + cell - 1);
}

void remove_at_cursor(Editor& e) {
  const int n = length(e);
  if (e.cursor > n) return;
  std::memmove(e.text + e.cursor - 1, e.text + e.cursor, static_cast<size_t>(n - e.cursor + 1));
}

void advance(Editor& e) {
  if (e.cursor < max_length) ++e.cursor;
}

// Overwrites the character at the cursor, or appends on the terminator. With 59 characters and
// the cursor after the last one there is no room left, and the character is dropped.
void overwrite(Editor& e, char c) {
  const int n = length(e);
  if (e.cursor > n) {
    if (n >= max_length) return;
    e.text[e.cursor] = '\0';
  }
  e.text[e.cursor - 1] = c;
  advance(e);
}

void type(Editor& e, char c) {
  const int n = length(e);
  if (e.fresh) {
    e.text[0] = c;
    e.text[1] = '\0';
    e.cursor = 2;
  } else if (xv_insert_mode && n < max_length) {
    std::memmove(e.text + e.cursor, e.text + e.cursor - 1, static_cast<size_t>(n - e.cursor + 2));
    e.text[e.cursor - 1] = c;
    advance(e);
  } else {
    overwrite(e, c);
  }
}

void extended_key(Editor& e, int scan) {
  switch (scan) {
    case scan_home: e.cursor = 1; break;
    case scan_left: if (e.cursor > 1) --e.cursor; break;
    case scan_right: if (e.cursor <= length(e) && e.cursor < max_length) ++e.cursor; break;
    case scan_end: e.cursor = length(e) + 1; break;
    case scan_insert: xv_insert_mode = static_cast<int16_t>(!xv_insert_mode); break;
    case scan_delete: remove_at_cursor(e); break;
    default: break;
  }
}

// Ctrl-R brings back the last confirmed text. The cursor keeps its place unless that lies past
// the recalled text's end; it then goes to the end, so that what is typed next joins the text.
void recall(Editor& e) {
  const size_t n = strnlen(xv_last_entry, max_length);
  std::memmove(e.text, xv_last_entry, n);
  e.text[n] = '\0';
  if (e.cursor > length(e) + 1) e.cursor = length(e) + 1;
}

void handle_key(Editor& e) {
  const int key = getch();
  if (key == 0) {
    extended_key(e, getch());
  } else if (key == key_backspace) {
    if (e.cursor > 1) {
      --e.cursor;
      remove_at_cursor(e);
    }
  } else if (key == key_enter) {
    e.done = true;
  } else if (key == key_ctrl_r) {
    recall(e);
  } else if (key > last_control_key) {
    type(e, static_cast<char>(key));
  }
}

void keep_cursor_in_view(Editor& e) {
  if (e.cursor < e.first)
    e.first = e.cursor;
  else if (e.cursor >= e.first + e.width)
    e.first = e.cursor - e.width + 1;
}

}  // namespace

void xv_edit_text(char* text, int x, int y, int cursor, int width) {
  text[max_length] = '\0';
  Editor e{text, x, y, width, cursor, 1, false, true};
  const int n = length(e);
  if (e.cursor < 1) e.cursor = 1;
  if (e.cursor > n + 1) e.cursor = n + 1;
  xv_set_fill(xv_face_colour);
  settextjustify(LEFT_TEXT, TOP_TEXT);
  while (!e.done) {
    draw(e);
    handle_key(e);
    keep_cursor_in_view(e);
    e.fresh = false;
  }
  const size_t kept = strnlen(text, max_length);
  std::memmove(xv_last_entry, text, kept);
  xv_last_entry[kept] = '\0';
}
