// The graphics surface as the host, the screenshots and the tests see it, beside the BGI calls
// the program draws with (bgi/graphics.h): its pixels and palette, its change count, PNG
// pictures of it, and its reset.
#pragma once

#include <cstdint>
#include <string>

#include "bgi/graphics.h"   // gfx_width, gfx_height

const uint8_t* gfx_pixels();             // gfx_width * gfx_height colour indices, row by row
uint32_t gfx_display_rgb(int index);     // what index 0-15 shows now, 0xRRGGBB
uint64_t gfx_change_count();             // moves on at every change of pixels or palette
bool gfx_graphics_mode();                // true between initgraph and restorecrtmode/closegraph
// A 640 x 480 screenshot in the current palette's colours; on failure no file is left and
// *message says why.
bool gfx_write_png(const char* path, std::string* message = nullptr);
// The rectangle's pixels (screen coordinates, corners included) as a PNG; false when it does
// not lie on the screen or the file cannot be written whole (no file is left then).
bool gfx_write_png_rect(const char* path, int left, int top, int right, int bottom, std::string* message = nullptr);
void gfx_reset();                        // everything as before initgraph (tests)
