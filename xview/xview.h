// XVIEW: the toolkit's public face, what the application and the demo use. Every window and
// control is one View record; the application creates them with xv_create, fills in their
// public fields by plain assignment and hands the main window to xv_main_loop. The toolkit's
// own working calls and state (the window manager's, the blocks', the panes', the editor's)
// are xview/internal.h, for the toolkit's files and its tests.
//
// Section index
//   1. Kinds, handlers, the View record
//   2. Creation state and creation        (view.cpp)
//   3. Colour scheme and start-up         (init.cpp)
//   4. Drawing and viewports              (draw.cpp)
//   5. Memory                             (block.cpp)
//   6. Text panes                         (pane.cpp)
//   7. Window manager                     (window.cpp)
//   8. Event loop                         (loop.cpp)
//   9. Pop-up lists                       (list.cpp)
//
// Geometry: a View covers x..x + width and y..y + height, both ends included (width 99 is 100
// pixels). A window's x, y are screen pixels; a control's are relative to its window's client
// area, which starts xv_client_left (5) pixels right of and xv_client_top (22) below the
// window's corner.
//
// The 16-bit fields keep the widths the toolkit was laid out with; the arithmetic on them is
// done in int and stored back, as the record's fields wrap at 16 bits.
#pragma once

#include <cstddef>
#include <cstdint>

struct View;
struct XvBlock;

// ---- 1. Kinds, handlers, the View record ---------------------------------------------------

enum view_kinds : int16_t {
  XV_WINDOW = 0,  // frame, title strip, resize grip, client area holding child Views
  XV_BUTTON = 1,  // push button showing its name, or a bitmap when is_image is set
  XV_TEXT = 2,    // label followed by an edit box: plain text, real or integer value
  XV_CHOICE = 3,  // label followed by a row of toggle boxes, one per item
  XV_IMAGE = 4,   // static label showing name, or a static bitmap when is_image is set
  XV_CANVAS = 5,  // framed drawing area painted by its action handler
  XV_PANE = 6,    // text output with a ring buffer, paging and a scroll bar
  XV_LIST = 7,    // up to 20 items shown as a pop-up menu by xv_list_select
};

// A View's handler: runs for the View, returns nothing. Call it through xv_call.
using Handler = void (*)(View* view);
// The global event hook: no arguments, reads xv_event.
using Hook = void (*)();

// A window's client area lies inside its frame, xv_client_left wide on the left, the right and
// the bottom, and below its title strip, from xv_client_top under the window's top.
constexpr int xv_client_left = 5;
constexpr int xv_client_top = 22;

constexpr int xv_text_size = 60;  // name, text, xv_last_entry: 59 characters and the terminator
constexpr int xv_max_items = 20;  // items of a choice or a list

// A viewport as a window keeps it: screen coordinates of the client area and the clip flag.
struct ViewportRecord {
  int16_t left, top, right, bottom;
  int16_t clip;
};

struct View {
  // Common part.
  char name[xv_text_size];  // window title, control label, or bitmap file name (is_image)
  int16_t x, y;             // left, top edge
  int16_t width, height;    // extents (last pixel minus first); drawing recomputes most widths
  int16_t colour;           // text and foreground lines
  int16_t fill_colour;      // background of canvases and text panes
  View* parent;             // the window the View belongs to; a window points to itself
  View* next;               // window: first child; control: next in its window's child list
  View* popup;              // list opened by the right button over this View; null = none
  Handler action;           // main handler (see xv_call for who calls it when)
  Handler on_event;         // every event the loop delivers to this View
  int16_t kind;             // view_kinds

  // Kind-specific part: one storage, each kind reads only its own fields.
  union {
    struct {                   // XV_WINDOW
      View* above;             // one step toward the front in the ring of open windows
      View* below;             // one step toward the back
      XvBlock* background;     // screen contents the open window covers; null when none kept
      uint32_t save_size;      // bytes needed to store the window's rectangle (set on opening)
      int16_t min_width;       // smallest width on opening or resizing
      int16_t min_height;      // smallest height
      int16_t overlapped;      // window manager's working flag
      int16_t is_open;         // 1 while on the screen
      int16_t closable;        // nonzero: the user may close it with the pointer
      View* home;              // where the pointer goes on opening: null none, self = title
      ViewportRecord client;   // client area taken at the last draw (a canvas replaces it)
    };
    struct {                   // XV_BUTTON, XV_IMAGE
      int16_t is_image;        // nonzero: name is a bitmap file shown instead of the text
      XvBlock* image;          // the drawn bitmap kept for redrawing; null until drawn
    };
    struct {                   // XV_TEXT
      char text[xv_text_size]; // the edit text
      double real_value;       // value of a real or integer field after editing
      int16_t int_value;       // value of an integer field
      int16_t min_value;       // smallest integer accepted
      int16_t max_value;       // largest integer accepted
      int16_t field_width;     // edit box width in characters
      int16_t value_type;      // 0 plain text, 1 real number, 2 integer
    };
    struct {                   // XV_CHOICE, XV_LIST
      int16_t count;           // items, 0-20
      int16_t value;           // exclusive choice / list: item number from 1, 0 none;
                               // other choices: bit i-1 set when item i is chosen
      const char* items[xv_max_items];  // the caller's strings, not copied
      union {
        int16_t exclusive;                 // choice: nonzero = exactly one item chosen
        View* sublists[xv_max_items];      // list: further list per item, null = none
      };
    };
    struct {                   // XV_CANVAS (the first two fields), XV_PANE
      int16_t fill_width;      // nonzero: width follows the top window at each draw
      int16_t fill_height;     // nonzero: height follows the top window at each draw
      int16_t cur_x;           // pen position from the pane's left edge, pixels
      int16_t cur_y;           // pen position from the pane's top edge, pixels
      int16_t last_index;      // highest ring index: last_index + 1 slots
      uint16_t draw_pos;       // ring index of the next character to render
      uint16_t oldest_pos;     // ring index of the oldest character kept
      uint16_t top_pos;        // ring index of the character at the page's top left
      uint16_t write_pos;      // ring index where the next character is stored
      int16_t text_width;      // width of the text area (width - 13), set at each draw
      uint8_t* ring;           // last_index + 1 bytes, owned by the pane
    };
  };
};

// ---- 2. Creation state and creation (view.cpp) ---------------------------------------------

extern View* xv_last_view;      // View most recently created; xv_add_item adds to it
extern View* xv_top_window;     // front window, null while none is open
extern int16_t xv_full_redraw;  // set while a whole window (or a retitled control) is drawn

// A new, fully defaulted View; kinds 1-6 go to the head of xv_build_window's child list, a
// window becomes xv_build_window. Views and pane rings come from the program's heap; when it
// is exhausted the program stops with the run time's assertion message.
View* xv_create(int kind);
// Appends text (kept by pointer) to xv_last_view, a choice or list; a 21st item is ignored.
void xv_add_item(const char* text);
void xv_no_handler(View* view);  // does nothing; xv_call recognises it and does nothing at all

// ---- 3. Colour scheme and start-up (init.cpp) ----------------------------------------------
// Values for 16 colours; xv_init replaces some on 4- and 2-colour displays.

extern int16_t xv_desk_colour;           // 3: desktop pattern colour
extern int16_t xv_desk_pattern;          // 8: desktop fill pattern (heavy cross-hatch)
extern Hook xv_event_hook;      // called for every event (defined in init.cpp)

// Starts graphics (directory from TCBGI), the pointer, the colour scheme and the desktop; on
// failure prints the graphics library's message and leaves everything else as it was.
void xv_init(int driver, int mode);
// Every toolkit variable back to its start value, as the program finds it before xv_init. The
// Views and blocks made meanwhile are not freed: the heap they live in is reset with it (tests).
void xv_reset();

// ---- 4. Drawing and viewports (draw.cpp) ---------------------------------------------------

// Draws the View; pressed matters for buttons only. For a control the caller sets the
// client viewport of its window first; a window sets its own.
void xv_draw(View* view, int pressed);
void xv_full_viewport();                // whole screen, no clipping

// ---- 5. Memory (block.cpp) -----------------------------------------------------------------

extern int16_t xv_ok;  // 1 when the last window operation went through (defined in block.cpp)

uint32_t xv_largest_free();  // largest free memory block; stops on a corrupt heap
void xv_out_of_memory();     // 1000 Hz for 10 ms, clears xv_ok

// ---- 6. Text panes (pane.cpp) --------------------------------------------------------------

void xv_print(View* pane, const char* text);

// ---- 7. Window manager (window.cpp) --------------------------------------------------------

void xv_open(View* window);   // show, or bring to the front; sets xv_ok
void xv_close(View* window);  // off the screen, then its action
void xv_send_back();          // front window to the back
void xv_set_title(View* view, const char* text);

// ---- 8. Event loop (loop.cpp) --------------------------------------------------------------
// Key code: 1-255, or 2000 + scan code for an extended key. Event code: a key code, 256 moved,
// 257 moved with a button down, 1000 + 10 x old + new button mask for a button change.

constexpr int16_t XV_EVENT_MOVE = 256;
constexpr int16_t XV_EVENT_DRAG = 257;
constexpr int16_t XV_EVENT_BUTTONS = 1000;
constexpr int16_t XV_EXTENDED_KEY = 2000;

extern int16_t xv_event;     // event being dispatched; -1 while the loop waits
extern int16_t xv_rel_x;     // pointer relative to the control under it (or the client area)
extern int16_t xv_rel_y;

void xv_main_loop(View* window);
// The left edge of a text field's edit box in its window's client area: 7 pixels after the
// label's text. The box is 8 x field_width pixels wide and 8 high, from the field's y.
int xv_field_edit_x(const View* field);

// ---- 9. Pop-up lists (list.cpp) ------------------------------------------------------------

void xv_list_select(View* list);
