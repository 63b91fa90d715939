// The graphics surface: the BGI calls the program draws with, on a 640 x 480, 16-colour screen.
//
// Conventions, stated once for every primitive below:
//  - Coordinates are relative to the current viewport's top-left corner.
//  - End points are inclusive: line(0,0,3,0) sets four pixels; bar(0,0,3,3) fills 4 x 4.
//  - With clipping on, nothing outside the viewport changes; with it off, only the screen clips.
//    Clipping never changes which pixels a line covers inside the visible area.
//  - Fill patterns are aligned to the screen, not to the shape or the viewport.
//  - Any coordinates, however far off the screen, are clipped, never a fault.
//  - Pixels hold colour indices 0-15; the palette maps them to what the display shows.
//  - A line covers the same pixels whichever end it is drawn from; a line style's pattern
//    (bit 15 first) starts at the line's left end, or its top end for steep lines.
#pragma once

#include <cstdint>

// ---- Constants with their BGI values ------------------------------------------------------------
enum graphics_drivers { DETECT = 0, EGA = 3, VGA = 9 };
enum graphics_modes { EGAHI = 1, VGAHI = 2 };
enum graphics_errors {
  grOk = 0, grNoInitGraph = -1, grNotDetected = -2, grFileNotFound = -3, grInvalidDriver = -4,
  grNoLoadMem = -5, grNoScanMem = -6, grNoFloodMem = -7, grFontNotFound = -8, grNoFontMem = -9,
  grInvalidMode = -10, grError = -11, grIOerror = -12, grInvalidFont = -13, grInvalidFontNum = -14,
  grInvalidVersion = -18
};
enum COLORS {
  BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHTGRAY, DARKGRAY, LIGHTBLUE, LIGHTGREEN,
  LIGHTCYAN, LIGHTRED, LIGHTMAGENTA, YELLOW, WHITE
};
enum line_styles { SOLID_LINE = 0, DOTTED_LINE = 1, CENTER_LINE = 2, DASHED_LINE = 3, USERBIT_LINE = 4 };
enum line_widths { NORM_WIDTH = 1, THICK_WIDTH = 3 };
enum putimage_ops { COPY_PUT = 0, XOR_PUT = 1, OR_PUT = 2, AND_PUT = 3, NOT_PUT = 4 };
enum fill_patterns {
  EMPTY_FILL, SOLID_FILL, LINE_FILL, LTSLASH_FILL, SLASH_FILL, BKSLASH_FILL, LTBKSLASH_FILL,
  HATCH_FILL, XHATCH_FILL, INTERLEAVE_FILL, WIDE_DOT_FILL, CLOSE_DOT_FILL, USER_FILL
};
enum font_names { DEFAULT_FONT = 0, TRIPLEX_FONT = 1, SMALL_FONT = 2, SANS_SERIF_FONT = 3, GOTHIC_FONT = 4 };
enum text_directions { HORIZ_DIR = 0, VERT_DIR = 1 };
enum text_just { LEFT_TEXT = 0, CENTER_TEXT = 1, RIGHT_TEXT = 2, BOTTOM_TEXT = 0, TOP_TEXT = 2 };

struct viewporttype { int left, top, right, bottom, clip; };
struct linesettingstype { int linestyle; unsigned upattern; int thickness; };
struct fillsettingstype { int pattern; int color; };
struct textsettingstype { int font, direction, charsize, horiz, vert; };
constexpr int MAXCOLORS = 15;
struct palettetype { unsigned char size; signed char colors[MAXCOLORS + 1]; };

// The linked-in driver and font, for registerfarbgidriver / registerfarbgifont.
extern char EGAVGA_driver_far[];
extern char small_font_far[];

// ---- Start and stop (graphics.cpp) --------------------------------------------------------------
void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);
int graphresult();                       // last error, then resets to grOk
const char* grapherrormsg(int errorcode);
void closegraph();
void restorecrtmode();                   // back to the text screen
void setgraphmode(int mode);
int registerfarbgidriver(void* driver);  // linked in: succeeds, does nothing else
int registerfarbgifont(void* font);      // linked in: succeeds, does nothing else
int getmaxx();                           // 639
int getmaxy();                           // 479
int getmaxcolor();                       // 15

// ---- Viewport and current position (graphics.cpp) -----------------------------------------------
void setviewport(int left, int top, int right, int bottom, int clip);
void getviewsettings(viewporttype* vp);
void clearviewport();                    // fills with colour 0, position to (0, 0)
void cleardevice();
void moveto(int x, int y);
void moverel(int dx, int dy);
int getx();
int gety();

// ---- Lines (gfx_draw.cpp; their settings graphics.cpp) ------------------------------------------
void line(int x1, int y1, int x2, int y2);
void lineto(int x, int y);
void linerel(int dx, int dy);
void rectangle(int left, int top, int right, int bottom);
void drawpoly(int numpoints, const int* polypoints);
void setlinestyle(int linestyle, unsigned upattern, int thickness);
void getlinesettings(linesettingstype* ls);
void setwritemode(int mode);             // COPY_PUT or XOR_PUT, for lines and rectangles

// ---- Colour and palette (graphics.cpp) ----------------------------------------------------------
void setcolor(int color);
int getcolor();
void setbkcolor(int color);
int getbkcolor();
void setpalette(int colornum, int color);               // palette register -> EGA/DAC entry
void setrgbpalette(int colornum, int red, int green, int blue);  // 6-bit components
void setallpalette(const palettetype* palette);
void getpalette(palettetype* palette);

// ---- Filling (gfx_fill.cpp; its settings graphics.cpp) ------------------------------------------
void setfillstyle(int pattern, int color);
void setfillpattern(const char* upattern, int color);  // 8 bytes, top row first, bit 7 leftmost
void getfillsettings(fillsettingstype* fs);
void bar(int left, int top, int right, int bottom);
void bar3d(int left, int top, int right, int bottom, int depth, int topflag);
void fillpoly(int numpoints, const int* polypoints);
void floodfill(int x, int y, int border);  // the 4-connected region not in the border colour

// ---- Text (gfx_text.cpp) ------------------------------------------------------------------------
void settextstyle(int font, int direction, int charsize);
void settextjustify(int horiz, int vert);  // centre: half the width left; right/bottom: last
                                           // column/row at the point; text clips by the pixel
void gettextsettings(textsettingstype* ts);
void outtext(const char* text);          // at the current position, which then moves on
void outtextxy(int x, int y, const char* text);
int textwidth(const char* text);
int textheight(const char* text);

// ---- Pixels and saved blocks (gfx_image.cpp) ----------------------------------------------------
unsigned getpixel(int x, int y);
void putpixel(int x, int y, int color);
// A saved block starts with two little-endian 16-bit words, width - 1 and height - 1 (the
// extents), then a reserved word, then the pixels; imagesize gives its full byte count.
// getimage reads the screen (off-screen pixels as 0); putimage clips like any drawing.
unsigned imagesize(int left, int top, int right, int bottom);   // 16-bit; 0xFFFF when too big
void getimage(int left, int top, int right, int bottom, void* bitmap);
void putimage(int left, int top, const void* bitmap, int op);
// The extents a saved block was made with: columns - 1 and rows - 1 (either pointer may be null).
void gfx_image_extents(const void* bitmap, int* width_extent, int* height_extent);

// ---- The screen's size ----------------------------------------------------------------------------
// The surface as the host, the screenshots and the tests read it is bgi/surface.h.
constexpr int gfx_width = 640;
constexpr int gfx_height = 480;
