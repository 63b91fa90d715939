// The toolkit's own calls and state beneath its public face (xview/xview.h): creation
// defaults, the colour scheme's values, frames and viewports, stored screen blocks and bitmaps,
// the text panes' ring, the window manager's background exchange and restacking, the event
// loop's hit test, the one-line editor and the lists' working state. For the toolkit's files
// and its tests only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xview/xview.h"

// ---- Creation (view.cpp) -------------------------------------------------------------------

extern View* xv_build_window;   // window most recently created; new controls join it
extern int16_t xv_pane_size;    // last_index of new text panes, 1000
extern int16_t xv_field_width;  // field_width of new text fields, 20

void xv_no_hook();               // does nothing; the start-up value of xv_event_hook
// Runs handler for view with the viewport of xv_top_window's client record and the pointer
// hidden, then restores the viewport and resets text, line and write-mode settings.
void xv_call(Handler handler, View* view);

// ---- Colour scheme (init.cpp) --------------------------------------------------------------

extern int16_t xv_face_colour;           // 7: raised surfaces
extern int16_t xv_pressed_colour;        // 2: pressed and sunken surfaces
extern int16_t xv_light_colour;          // 15: light edges, resize grip
extern int16_t xv_shadow_colour;         // 0: dark edges
extern int16_t xv_paper_colour;          // 15: default fill_colour, highlighted list item
extern int16_t xv_ink_colour;            // 0: default colour, list items
extern int16_t xv_cursor_colour;         // 12: edit cursor cell, overwrite mode
extern int16_t xv_edit_colour;           // 1: text of a field being edited
extern int16_t xv_insert_cursor_colour;  // 14: edit cursor cell, insert mode
extern int16_t xv_bitmap_palette;        // 1: loading a bitmap also loads its palette
extern const char xv_dither_pattern[8];  // 50 % checkerboard for fills on 2-colour displays

extern int16_t xv_insert_mode;  // 1 = typed characters are inserted (defined in init.cpp)

// Adapts the colour scheme to a display whose highest colour number is max_colour (xv_init
// does this with getmaxcolor); 4 or more keeps the 16-colour values.
void xv_set_colour_scheme(int max_colour);

// ---- Drawing and viewports (draw.cpp) ------------------------------------------------------

// Solid fill in colour; the checkerboard in colour on a 2-colour display.
void xv_set_fill(int colour);
// 3-D frame over x..x + w, y..y + h; raised or pressed, optionally filled.
void xv_bevel(int x, int y, int w, int h, int pressed, int filled);
void xv_client_viewport(View* window);  // the window's client area, clipped
void xv_restore_viewport();             // xv_top_window's client record
// The window's title strip; leaves the viewport on the window's rectangle.
void xv_draw_title(View* window);

// ---- Stored screen blocks and bitmaps (block.cpp, bitmap.cpp) ------------------------------

constexpr int16_t xv_strip_height = 60;  // rows per strip

// A screen rectangle kept as strips of 60 rows, each its own allocation: v[0] .. v[nb - 1]
// hold 60 rows, v[nb] the remaining 1 to 60.
struct XvBlock {
  int16_t nb;           // number of full strips; also the index of the last strip
  uint16_t strip_size;  // bytes of each full strip (imagesize of 60 rows)
  uint16_t last_size;   // bytes of the last strip
  void* v[];            // nb + 1 saved images, top to bottom
};

// Heap bytes a block of that rectangle takes, every allocation's overhead counted.
uint32_t xv_block_size(int left, int top, int right, int bottom);
// A block for width extent w, height extent h, stored through block. Stops the program when
// the heap cannot give it; callers check xv_block_size against xv_largest_free first.
void xv_block_alloc(XvBlock** block, int w, int h);
// Whether that block could be had once old (null: none) were freed; nothing is freed. The heap
// need not hold the block in one piece: its strips may each take a hole of their own.
bool xv_block_fits_after_free(XvBlock* old, int w, int h);
void xv_block_get(int left, int top, int right, int bottom, XvBlock* block);
void xv_block_put(int x, int y, const XvBlock* block, int op);  // strips at y, y + 60, ...
void xv_block_copy(const XvBlock* from, XvBlock* to);           // same shape; to keeps its own
void xv_block_free(XvBlock* block);                             // strips last first, then header

// Draws the bitmap file name (under the BMP directory when that is set) with its top-left at
// (x, y), reports its extents through width and height and keeps it in *image for later
// draws. A file that cannot be opened or is not a 16-colour bitmap draws nothing and leaves
// width and height as they were.
void xv_load_bitmap(int x, int y, int16_t* width, int16_t* height, XvBlock** image,
                    const char* name);
// xv_load_bitmap that reports whether the bitmap was drawn (from *image or from its file).
int xv_bitmap_draw(int x, int y, int16_t* width, int16_t* height, XvBlock** image,
                   const char* name);
// Draws a bitmap file's bytes held in memory at (x, y) and sets width and height to its
// extents; returns 0 without drawing anything when the bytes are not an accepted bitmap.
int xv_bitmap_from_memory(int x, int y, const uint8_t* data, size_t size, int16_t* width,
                          int16_t* height);

// ---- Text panes (pane.cpp) -----------------------------------------------------------------

extern int16_t xv_pane_page_limit;  // page clears after which xv_print stops; -1 = no limit

void xv_pane_scroll(View* pane, int rel_x, int rel_y);
void xv_pane_clear(View* pane, int16_t* page_counter);
void xv_ring_next(uint16_t* index, int16_t last_index);
void xv_ring_prev(uint16_t* index, int16_t last_index);
// (a + b + last_index + 1) mod (last_index + 1), the sum in 16 bits: (to, -from) gives the
// forward distance, (from, k) the index k steps on.
uint16_t xv_ring_distance(uint16_t a, uint16_t b, int16_t last_index);

// ---- Window manager (window.cpp) -----------------------------------------------------------

extern int16_t xv_quit;          // set when the last open window closes
extern int16_t xv_overlap;       // result of the last xv_overlaps_below made for a window
extern XvBlock* xv_work_block;   // working blocks used while blocks are exchanged
extern XvBlock* xv_work_block2;

void xv_fit_rect(int16_t* x, int16_t* y, int16_t* w, int16_t* h, int min_w, int min_h);
int xv_overlaps(View* view, int x, int y, int w, int h);
int xv_overlaps_below(View* window, int x, int y, int w, int h);
void xv_save_background(View* window);
void xv_restore_background(View* window, int release);
void xv_swap_background(View* window, int grab, int keep);
void xv_restack(View* window, int to_back);

// ---- Event loop (loop.cpp) -----------------------------------------------------------------

extern View* xv_hit_view;    // control of the front window under the pointer, or null
void xv_wait_release();  // polls the pointer, at least once, until no button is down

// ---- Text entry (edit.cpp) -----------------------------------------------------------------

extern char xv_last_entry[xv_text_size];  // text of the last edit ended with Enter

void xv_edit_text(char* text, int x, int y, int cursor, int width);

// ---- Pop-up lists (list.cpp) ---------------------------------------------------------------

extern View* xv_list_root;    // outermost list of the selection in progress, or null
extern View* xv_list_choice;  // list in which an item was chosen, or null
