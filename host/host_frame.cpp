#include "host/host_frame.h"

#include <algorithm>
#include <cstddef>

#include "bgi/fonts.h"
#include "bgi/surface.h"
#include "dos/mouse.h"

// ---- Placement -----------------------------------------------------------------------------

HostViewport host_fit(int out_w, int out_h) {
  out_w = std::max(out_w, 1);
  out_h = std::max(out_h, 1);
  int scale = std::min(out_w / gfx_width, out_h / gfx_height);
  int w, h;
  if (scale >= 1) {
    w = gfx_width * scale;
    h = gfx_height * scale;
  } else if (int64_t{out_w} * gfx_height <= int64_t{out_h} * gfx_width) {
    w = out_w;   // narrower than the image's aspect: full width (under 640, so no overflow)
    h = std::max(out_w * gfx_height / gfx_width, 1);
  } else {
    h = out_h;   // under 480 here
    w = std::max(out_h * gfx_width / gfx_height, 1);
  }
  return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

// 64 pixels each way hold any desktop's window frame and title bar, with some desktop left
// around the window.
int host_opening_scale(int usable_w, int usable_h) {
  constexpr int room = 64;
  return std::max(1, std::min((usable_w - room) / gfx_width, (usable_h - room) / gfx_height));
}

void host_to_surface(const HostViewport& vp, int px, int py, int* sx, int* sy) {
  // 64-bit products: a point far outside a large window must not overflow.
  int64_t x = (static_cast<int64_t>(px) - vp.x) * gfx_width / std::max(vp.w, 1);
  int64_t y = (static_cast<int64_t>(py) - vp.y) * gfx_height / std::max(vp.h, 1);
  *sx = static_cast<int>(std::clamp<int64_t>(x, 0, gfx_width - 1));
  *sy = static_cast<int>(std::clamp<int64_t>(y, 0, gfx_height - 1));
}

// ---- Frames --------------------------------------------------------------------------------

void host_convert_frame(const uint8_t* indices, const uint32_t palette[16], uint32_t* out,
                        int pitch) {
  for (int y = 0; y < gfx_height; ++y) {
    const uint8_t* src = indices + y * gfx_width;
    uint32_t* dst = out + static_cast<std::ptrdiff_t>(y) * pitch;
    for (int x = 0; x < gfx_width; ++x) dst[x] = palette[src[x] & 15];
  }
}

uint32_t host_text_colour(int index) {
  // The 16 colours of the CGA text attribute as VGA shows them (brown is dark yellow with
  // its green halved), 0xRRGGBB.
  static constexpr uint32_t text_rgb[16] = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
  };
  return 0xFF000000u | text_rgb[index & 15];
}

namespace {

constexpr int cell_w = 8, cell_h = 16;

void fill_rows(uint32_t* out, int pitch, int first, int count, uint32_t colour) {
  for (int y = first; y < first + count; ++y)
    std::fill_n(out + static_cast<std::ptrdiff_t>(y) * pitch, gfx_width, colour);
}

void draw_cell(ConsoleCell cell, const uint8_t (*font)[16], uint32_t* origin, int pitch) {
  uint32_t fg = host_text_colour(cell.attr & 15);
  uint32_t bg = host_text_colour(cell.attr >> 4);
  const uint8_t* glyph = font[cell.ch];
  for (int line = 0; line < cell_h; ++line) {
    uint32_t* dst = origin + static_cast<std::ptrdiff_t>(line) * pitch;
    for (int x = 0; x < cell_w; ++x) dst[x] = (glyph[line] & (0x80 >> x)) ? fg : bg;
  }
}

void draw_cursor(const ConsoleCell* cells, const HostTextCursor& c, uint32_t* out, int pitch) {
  if (!c.on || c.type == _NOCURSOR) return;
  if (c.column < 0 || c.column >= console_columns || c.row < 0 || c.row >= console_rows) return;
  // The cursor takes the colour of the text in its cell, as the VGA's cursor does.
  uint32_t colour = host_text_colour(cells[c.row * console_columns + c.column].attr & 15);
  int first_line = c.type == _SOLIDCURSOR ? 0 : cell_h - 2;
  for (int line = first_line; line < cell_h; ++line) {
    int y = host_text_top + c.row * cell_h + line;
    std::fill_n(out + static_cast<std::ptrdiff_t>(y) * pitch + c.column * cell_w, cell_w, colour);
  }
}

}  // namespace

void host_render_console(const ConsoleCell* cells, const HostTextCursor& cursor,
                         const uint8_t (*font)[16], uint32_t* out, int pitch) {
  uint32_t black = host_text_colour(0);
  fill_rows(out, pitch, 0, host_text_top, black);
  int bottom = host_text_top + console_rows * cell_h;
  fill_rows(out, pitch, bottom, gfx_height - bottom, black);
  for (int row = 0; row < console_rows; ++row)
    for (int col = 0; col < console_columns; ++col) {
      uint32_t* origin = out + static_cast<std::ptrdiff_t>(host_text_top + row * cell_h) * pitch +
                         col * cell_w;
      draw_cell(cells[row * console_columns + col], font, origin, pitch);
    }
  draw_cursor(cells, cursor, out, pitch);
}

void host_draw_arrow(uint32_t* out, int pitch, int x, int y) {
  // '#' black outline, 'o' white body, ' ' leaves the image; hot spot at the tip, top left.
  static constexpr const char* arrow[host_arrow_height] = {
      "#          ", "##         ", "#o#        ", "#oo#       ", "#ooo#      ", "#oooo#     ",
      "#ooooo#    ", "#oooooo#   ", "#ooooooo#  ", "#oooooooo# ", "#ooooooooo#", "#oooooo####",
      "#ooo#oo#   ", "#oo# #oo#  ", "#o#  #oo#  ", "##    #oo# ", "      #oo# ", "       ##  ",
  };
  for (int row = 0; row < host_arrow_height; ++row) {
    int py = y + row;
    if (py < 0 || py >= gfx_height) continue;
    for (int col = 0; col < host_arrow_width; ++col) {
      int px = x + col;
      char c = arrow[row][col];
      if (px < 0 || px >= gfx_width || c == ' ') continue;
      out[static_cast<std::ptrdiff_t>(py) * pitch + px] = c == '#' ? 0xFF000000u : 0xFFFFFFFFu;
    }
  }
}

// ---- Repainting ----------------------------------------------------------------------------

HostShown host_current_view(uint64_t now_us) {
  HostShown s;
  s.graphics = gfx_graphics_mode();
  if (s.graphics) {
    s.changes = gfx_change_count();
  } else {
    s.changes = console_change_count();
    console_cursor(&s.cursor_column, &s.cursor_row, &s.cursor_type);
    s.cursor_on = s.cursor_type != _NOCURSOR && (now_us / host_cursor_half_period_us) % 2 == 0;
  }
  s.arrow = mouse_cursor_shown();
  if (s.arrow) mouse_cursor_position(&s.arrow_x, &s.arrow_y);
  return s;
}

void host_draw_view(const HostShown& s, uint32_t* out, int pitch) {
  if (s.graphics) {
    uint32_t palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = 0xFF000000u | gfx_display_rgb(i);
    host_convert_frame(gfx_pixels(), palette, out, pitch);
  } else {
    HostTextCursor cursor{s.cursor_column, s.cursor_row, s.cursor_type, s.cursor_on};
    host_render_console(console_cells(), cursor, pc_font_8x16, out, pitch);
  }
  if (s.arrow) host_draw_arrow(out, pitch, s.arrow_x, s.arrow_y);
}

uint64_t host_repaint_if_due(HostRepaint& r, uint64_t now_us, HostPaint paint) {
  HostShown s = host_current_view(now_us);
  bool changed = r.must_paint || !(s == r.shown);
  uint64_t elapsed = now_us > r.last_frame_us ? now_us - r.last_frame_us : 0;
  if (changed && elapsed < host_frame_interval_us) return host_frame_interval_us - elapsed;
  if (changed) {
    paint(s);
    r.shown = s;
    r.must_paint = false;
    r.last_frame_us = now_us;
  }
  if (!s.graphics && s.cursor_type != _NOCURSOR)
    return host_cursor_half_period_us - now_us % host_cursor_half_period_us;
  return UINT64_MAX;
}
