// What the window shows, as pure functions the window code and the tests share: where the
// 640 x 480 image goes in a window of any size, how window points map back onto the surface,
// and how a frame of 32-bit pixels (0xAARRGGBB) is made from the graphics surface or the text
// console, with the mouse driver's arrow on top.
#pragma once

#include <cstdint>

#include "bgi/graphics.h"
#include "bgi/surface.h"
#include "dos/console.h"

// ---- Placement -----------------------------------------------------------------------------
// The image rectangle in a w x h output: the largest whole-number scale that fits, centred,
// with black bars where the aspect differs; an output smaller than the image gets the largest
// aspect-keeping size that fits (never zero).
struct HostViewport {
  int x, y, w, h;
};
HostViewport host_fit(int out_w, int out_h);

// The scale a window opens at on a screen whose usable area (without panels and docks) is
// w x h pixels: the largest whole number that still leaves room for the window's frame and
// title bar; at least 1.
int host_opening_scale(int usable_w, int usable_h);

// A point of the output -> the surface pixel under it, clamped to the surface (points on the
// bars map to the nearest edge pixel).
void host_to_surface(const HostViewport& vp, int px, int py, int* sx, int* sy);

// ---- Frames (the surface's size: gfx_width x gfx_height) ----------------------------------

// 640 x 480 colour indices -> pixels through a 16-entry palette of 0xAARRGGBB values. Only the
// low 4 bits of an index count, as on the 16-colour display. pitch: pixels per output row.
void host_convert_frame(const uint8_t* indices, const uint32_t palette[16], uint32_t* out,
                        int pitch);

// The standard CGA/VGA text colours, 0xFFRRGGBB.
uint32_t host_text_colour(int index);

// The 80 x 25 text screen drawn with an 8 x 16 font into the middle 400 rows of the frame
// (black above and below). The cursor is drawn at (column, row) when cursor_on: the bottom
// two scan lines of the cell for the normal cursor, the whole cell for the solid one.
struct HostTextCursor {
  int column, row, type;
  bool on;  // the blink phase: false draws no cursor
};
constexpr int host_text_top = (gfx_height - console_rows * 16) / 2;
void host_render_console(const ConsoleCell* cells, const HostTextCursor& cursor,
                         const uint8_t (*font)[16], uint32_t* out, int pitch);

// The mouse arrow with its hot spot at (x, y), clipped to the frame.
void host_draw_arrow(uint32_t* out, int pitch, int x, int y);
constexpr int host_arrow_width = 11;
constexpr int host_arrow_height = 18;

// ---- Repainting (the window hosts: SDL's and the page's) -----------------------------------
// A window is painted when what its frame shows has changed, at most once a frame interval.

constexpr uint64_t host_frame_interval_us = 16667;   // at most 60 frames a second
// The VGA's text cursor blinks every 8 frames at 70 Hz: 114 ms on, 114 ms off.
constexpr uint64_t host_cursor_half_period_us = 114000;

// What a frame shows; a frame is painted when this changes. Fields that do not show in the
// current mode stay 0 so that, say, console writes behind the graphics cost no frame.
struct HostShown {
  bool graphics = false;
  uint64_t changes = 0;     // gfx_change_count or console_change_count
  bool arrow = false;
  int arrow_x = 0, arrow_y = 0;
  int cursor_column = 0, cursor_row = 0, cursor_type = 0;
  bool cursor_on = false;   // the blink phase, while a cursor is shown
  bool operator==(const HostShown&) const = default;
};

// What the surface, the console and the mouse driver show at host time now_us.
HostShown host_current_view(uint64_t now_us);
// That view as a frame of gfx_width x gfx_height pixels (0xAARRGGBB).
void host_draw_view(const HostShown& s, uint32_t* out, int pitch);

struct HostRepaint {
  HostShown shown;          // what the last frame showed
  bool must_paint = true;   // exposed, resized or never painted
  uint64_t last_frame_us = 0;
};
// Paints (through paint) when what the frame shows has changed and a frame is due. Returns the
// time until the next paint may be needed: a change waiting for its frame slot, or the
// cursor's next blink; UINT64_MAX when nothing is waiting.
using HostPaint = void (*)(const HostShown& s);
uint64_t host_repaint_if_due(HostRepaint& r, uint64_t now_us, HostPaint paint);
