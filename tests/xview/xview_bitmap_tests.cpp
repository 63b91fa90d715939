// Bitmap files: 16-colour files made here, drawn pixel-exact with their palette, kept for the
// next draw, and refused without a trace when they are not what the reader draws.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bgi/surface.h"
#include "tests/support/xview_test_support.h"

namespace {

namespace fs = std::filesystem;
using xview_test::count_colour;
using xview_test::pixel;
using xview_test::screen_copy;
using xview_test::Toolkit;

using PixelRule = std::function<int(int column, int file_row)>;

// Stepping one column adds 1 and stepping one row adds 2, modulo 16, so a picture shifted by a
// pixel or drawn upside down no longer matches. Column 3 of file row 2 gives 3 + 4 = 7.
int diagonal(int column, int file_row) { return (column + 2 * file_row) % 16; }

// Low byte first, the byte order of bitmap headers. The vector must already reach at + 1, since
// nothing here grows it.
void put16(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  d[at] = static_cast<uint8_t>(v);
  d[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  put16(d, at, v & 0xFFFF);
  put16(d, at + 2, v >> 16);
}

// Palette entry i: blue, green, red as below (distinct top six bits for every colour).
uint8_t red_of(int i) { return static_cast<uint8_t>(i * 16); }
uint8_t green_of(int i) { return static_cast<uint8_t>(255 - i * 16); }
// The largest value is 15 * 12 + 4 = 184, so no entry wraps, and steps of 12 still differ once the
// low two bits are dropped.
uint8_t blue_of(int i) { return static_cast<uint8_t>(i * 12 + 4); }

// A 4-bit uncompressed bitmap; padding nibbles are set to 15 so undrawn pixels would show.
std::vector<uint8_t> make_bmp(int width, int height, const PixelRule& rule = diagonal) {
  // Eight pixels fill four bytes, so rounding the width up to a multiple of eight also gives the
  // four-byte row alignment the format asks for. Width 10 gives 17 / 8 = 2 groups, or 8 bytes.
  const size_t stride = static_cast<size_t>((width + 7) / 8 * 4);
  // The pixels start at 118: a 14-byte file header, a 40-byte info header and 16 palette entries
  // of 4 bytes. Zero filling matters, because the pixel loop only ORs nibbles in.
  std::vector<uint8_t> d(118 + stride * static_cast<size_t>(height), 0);
  d[0] = 'B';
  d[1] = 'M';
  put32(d, 2, static_cast<uint32_t>(d.size()));
  put32(d, 10, 118);
  put32(d, 14, 40);
  put32(d, 18, static_cast<uint32_t>(width));
  put32(d, 22, static_cast<uint32_t>(height));
  put16(d, 26, 1);
  put16(d, 28, 4);
  put32(d, 30, 0);
  put32(d, 34, static_cast<uint32_t>(stride * static_cast<size_t>(height)));
  for (int i = 0; i < 16; ++i) {
    d[54 + 4 * i] = blue_of(i);
    d[55 + 4 * i] = green_of(i);
    d[56 + 4 * i] = red_of(i);
  }
  // Rows are written in file order, so rule sees row 0 as the lowest row of the picture. The
  // column loop runs over the whole stride, two pixels a byte, to reach the padding.
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < static_cast<int>(stride) * 2; ++c) {
      const int p = c < width ? rule(c, r) : 15;
      uint8_t& byte = d[118 + stride * static_cast<size_t>(r) + static_cast<size_t>(c / 2)];
      // The even column takes the high nibble and the odd one the low nibble: colours 4 and 7 side
      // by side become 0x47.
      byte = static_cast<uint8_t>(byte | (c % 2 == 0 ? p << 4 : p));
    }
  return d;
}

// Fixture giving each test its own bitmap directory, named by BMP, and fresh output variables for
// the loader to fill.
class Bitmaps : public Toolkit {
 protected:
  void SetUp() override {
    Toolkit::SetUp();
    // The process id keeps test processes running at the same time out of each other's files.
    dir = fs::temp_directory_path() / ("xview_bitmaps_" + std::to_string(getpid()));
    fs::create_directories(dir);
    setenv("BMP", dir.c_str(), 1);
    xv_full_viewport();
  }
  void TearDown() override {
    unsetenv("BMP");
    fs::remove_all(dir);
    Toolkit::TearDown();
  }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The file's pixels at (x, y): first file row lowest.
  static void expect_drawn(int x, int y, int width, int height, const PixelRule& rule = diagonal) {
    // ASSERT_EQ leaves only this helper at the first wrong pixel; the calling test carries on with
    // its next line.
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c)
        ASSERT_EQ(pixel(x + c, y + height - 1 - r), rule(c, r)) << c << "," << r;
  }
  fs::path dir;
  // No successful load gives -1, so finding it afterwards shows that the loader left the sizes
  // alone.
  int16_t width = -1, height = -1;
  XvBlock* image = nullptr;
};

TEST_F(Bitmaps, ABitmapIsDrawnBottomUpWithItsExtents) {
  write("b.bmp", make_bmp(32, 20));
  xv_load_bitmap(10, 10, &width, &height, &image, "b.bmp");
  // The reported sizes are extents, the offset of the last pixel from the first: 32 columns give
  // 31.
  EXPECT_EQ(width, 31);
  EXPECT_EQ(height, 19);
  expect_drawn(10, 10, 32, 20);
  EXPECT_EQ(pixel(10, 29), diagonal(0, 0));  // the file's first row on screen row 29
  EXPECT_EQ(pixel(42, 10), 0);
  EXPECT_EQ(pixel(10, 30), 0);
}

TEST_F(Bitmaps, TheFilesPaletteIsLoadedWithSixBitComponents) {
  write("b.bmp", make_bmp(8, 2));
  xv_load_bitmap(0, 0, &width, &height, &image, "b.bmp");
  for (int i = 0; i < 16; ++i) {
    const uint32_t rgb = gfx_display_rgb(i);
    // Only the top six bits of each component are compared. Entry 1 has red 16, green 239 and blue
    // 16, which compare as 4, 59 and 4.
    EXPECT_EQ((rgb >> 16 & 0xFF) >> 2, red_of(i) >> 2u) << i;
    EXPECT_EQ((rgb >> 8 & 0xFF) >> 2, green_of(i) >> 2u) << i;
    EXPECT_EQ((rgb & 0xFF) >> 2, blue_of(i) >> 2u) << i;
  }
}

TEST_F(Bitmaps, APaletteIsLeftAloneWhenBitmapPalettesAreOff) {
  const uint32_t before = gfx_display_rgb(5);
  xv_bitmap_palette = 0;
  write("b.bmp", make_bmp(8, 2));
  xv_load_bitmap(0, 0, &width, &height, &image, "b.bmp");
  EXPECT_EQ(gfx_display_rgb(5), before);
}

TEST_F(Bitmaps, RowsArePaddedToEightPixelsAndThePaddingIsNotDrawn) {
  write("b.bmp", make_bmp(10, 3));  // rows of 8 bytes, 6 padding pixels of colour 15
  xv_load_bitmap(100, 100, &width, &height, &image, "b.bmp");
  EXPECT_EQ(width, 9);
  expect_drawn(100, 100, 10, 3);
  // Columns 110 to 115 are where the six padding pixels would land after the ten real ones.
  EXPECT_EQ(count_colour(110, 100, 115, 102, 15), 0);
}

TEST_F(Bitmaps, TheWidestAcceptedRowIs664Pixels) {
  write("b.bmp", make_bmp(664, 2));
  xv_load_bitmap(0, 0, &width, &height, &image, "b.bmp");
  EXPECT_EQ(width, 663);
  expect_drawn(0, 0, 640, 2);  // the screen shows the first 640
}

TEST_F(Bitmaps, ASecondDrawComesFromTheKeptBlockWithoutTheFile) {
  write("b.bmp", make_bmp(32, 70));
  xv_load_bitmap(10, 10, &width, &height, &image, "b.bmp");
  ASSERT_NE(image, nullptr);
  // With the file gone, the second draw can only get its pixels from the block in image.
  fs::remove(dir / "b.bmp");
  // Entry 3 is changed after the first load, so a second draw that loaded the file's palette again
  // would be noticed.
  setrgbpalette(3, 1, 2, 3);
  const uint32_t changed = gfx_display_rgb(3);
  setfillstyle(SOLID_FILL, 0);
  bar(0, 0, 639, 479);
  // Cleared so that 31 and 69 below must come from the second call and not be left over from the
  // first.
  width = height = 0;
  xv_load_bitmap(200, 300, &width, &height, &image, "b.bmp");
  EXPECT_EQ(width, 31);
  EXPECT_EQ(height, 69);
  expect_drawn(200, 300, 32, 70);
  EXPECT_EQ(gfx_display_rgb(3), changed);
}

TEST_F(Bitmaps, WithTooLittleMemoryTheBitmapIsDrawnButNotKept) {
  write("b.bmp", make_bmp(32, 20));
  mem_init(64);
  xv_load_bitmap(10, 10, &width, &height, &image, "b.bmp");
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(width, 31);
  expect_drawn(10, 10, 32, 20);
}

TEST_F(Bitmaps, WithoutTheDirectorySettingTheNameIsReadFromTheCurrentDirectory) {
  write("b.bmp", make_bmp(8, 4));
  unsetenv("BMP");
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  xv_load_bitmap(0, 0, &width, &height, &image, "b.bmp");
  // The current directory belongs to the whole process, so it is put back before the checks and
  // before TearDown deletes dir.
  fs::current_path(previous);
  EXPECT_EQ(width, 7);
  expect_drawn(0, 0, 8, 4);
}

TEST_F(Bitmaps, TheDirectorySettingIsTheOneLookedIn) {
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  write("b.bmp", make_bmp(8, 4));  // in the current directory, but BMP names another
  const fs::path other = dir / "other";
  fs::create_directories(other);
  setenv("BMP", other.c_str(), 1);
  xv_load_bitmap(0, 0, &width, &height, &image, "b.bmp");
  fs::current_path(previous);
  EXPECT_EQ(width, -1);
}

TEST_F(Bitmaps, AMissingFileDrawsNothingAndKeepsTheSize) {
  const uint64_t changes = gfx_change_count();
  xv_load_bitmap(0, 0, &width, &height, &image, "none.bmp");
  EXPECT_EQ(width, -1);
  EXPECT_EQ(height, -1);
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(gfx_change_count(), changes);
}

struct BadFile {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> spoil;
};

TEST_F(Bitmaps, FilesTheReaderDoesNotDrawAreRefusedWithoutATrace) {
  // Each case spoils one good 8 by 4 file of 118 + 4 * 4 = 134 bytes. Some sit right at a limit:
  // 117 bytes is one short of the headers and palette, and height 5 needs 20 pixel bytes where 16
  // exist. Width 0x10008 has 8 in its low half, so a reader looking at 16 bits only would take it
  // for the true width.
  const BadFile cases[] = {
      {"truncated by one byte", [](auto& d) { d.pop_back(); }},
      {"header only", [](auto& d) { d.resize(118); }},
      {"shorter than a header", [](auto& d) { d.resize(117); }},
      {"empty", [](auto& d) { d.clear(); }},
      {"not a bitmap", [](auto& d) { d[0] = 'P'; }},
      {"eight bits a pixel", [](auto& d) { put16(d, 28, 8); }},
      {"one bit a pixel", [](auto& d) { put16(d, 28, 1); }},
      {"run-length compressed", [](auto& d) { put32(d, 30, 2); }},
      {"two planes", [](auto& d) { put16(d, 26, 2); }},
      {"other header size", [](auto& d) { put32(d, 14, 108); }},
      {"pixels elsewhere", [](auto& d) { put32(d, 10, 122); }},
      {"wider than 664", [](auto& d) { put32(d, 18, 665); }},
      {"width with a high half", [](auto& d) { put32(d, 18, 0x10000 + 8); }},
      {"no width", [](auto& d) { put32(d, 18, 0); }},
      {"no height", [](auto& d) { put32(d, 22, 0); }},
      {"rows top-down", [](auto& d) { put32(d, 22, static_cast<uint32_t>(-4)); }},
      {"taller than the data", [](auto& d) { put32(d, 22, 5); }},
      {"huge height", [](auto& d) { put32(d, 22, 0x7FFFFFFF); }},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = make_bmp(8, 4);
    c.spoil(bytes);
    write("bad.bmp", bytes);
    const uint64_t changes = gfx_change_count();
    // Reset for every case, so that one wrongly accepted file does not make the later cases fail
    // as well.
    width = height = -1;
    image = nullptr;
    xv_load_bitmap(0, 0, &width, &height, &image, "bad.bmp");
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(gfx_change_count(), changes);  // no pixel and no palette entry changed
  }
}

TEST_F(Bitmaps, BytesInMemoryAreReadLikeAFile) {
  const std::vector<uint8_t> bytes = make_bmp(12, 5);
  EXPECT_EQ(xv_bitmap_from_memory(50, 60, bytes.data(), bytes.size(), &width, &height), 1);
  EXPECT_EQ(width, 11);
  EXPECT_EQ(height, 4);
  expect_drawn(50, 60, 12, 5);
  // The 12 by 5 picture takes 118 + 5 * 8 = 158 bytes; told of 157, the reader must return 0.
  EXPECT_EQ(xv_bitmap_from_memory(50, 60, bytes.data(), bytes.size() - 1, &width, &height), 0);
}

// ---- Bitmap buttons and image Views --------------------------------------------------------

class BitmapViews : public Bitmaps {
 protected:
  // Sets window as well as returning the view, so it has to run before draw_full, which selects
  // that window's viewport.
  View* in_window(int kind) {
    window = top_window(100, 50, 300, 200);
    View* v = xv_create(kind);
    v->x = 10;
    v->y = 20;
    v->is_image = 1;
    std::strcpy(v->name, "b.bmp");
    return v;
  }
  // The full-redraw flag is raised for this one call only; a later direct xv_draw is therefore a
  // partial redraw.
  void draw_full(View* v, int pressed = 0) {
    xv_client_viewport(window);
    xv_full_redraw = 1;
    xv_draw(v, pressed);
    xv_full_redraw = 0;
  }
  View* window = nullptr;
};

TEST_F(BitmapViews, ABitmapButtonFramesItsBitmapThreePixelsOut) {
  // One solid colour, different from the 15 and 0 of the frame, tells bitmap pixels from frame
  // pixels.
  write("b.bmp", make_bmp(16, 10, [](int, int) { return 4; }));
  View* button = in_window(XV_BUTTON);
  draw_full(button);
  // The bitmap's extent of 15 plus three pixels on either side gives 21, which puts the frame's
  // right edge at 115 + 21 = 136 and its bottom at 92 + 15 = 107.
  EXPECT_EQ(button->width, 15 + 6);
  EXPECT_EQ(button->height, 9 + 6);
  ASSERT_NE(button->image, nullptr);
  // Client (10, 20) is screen (115, 92); bitmap from (118, 95).
  EXPECT_EQ(pixel(115, 92), 15);
  EXPECT_EQ(pixel(136, 92), 0);
  EXPECT_EQ(pixel(115, 107), 0);
  EXPECT_EQ(pixel(118, 95), 4);
  EXPECT_EQ(pixel(133, 104), 4);
  // A press redraws only the frame.
  xv_client_viewport(window);
  // The flag is down again here, so the bitmap must survive while the frame's corner colours 15
  // and 0 change places.
  xv_draw(button, 1);
  EXPECT_EQ(pixel(115, 92), 0);
  EXPECT_EQ(pixel(136, 107), 15);
  EXPECT_EQ(pixel(118, 95), 4);
  EXPECT_EQ(button->width, 21);
}

TEST_F(BitmapViews, ABitmapButtonWhoseFileIsMissingShowsItsName) {
  View* button = in_window(XV_BUTTON);
  button->colour = 14;
  draw_full(button);
  // The five characters of b.bmp at 8 pixels each, plus 4.
  EXPECT_EQ(button->width, 5 * 8 + 4);
  EXPECT_GT(count_colour(118, 95, 157, 102, 14), 0);
  // A second full draw must arrive at the same width and not add to the first one.
  draw_full(button);
  EXPECT_EQ(button->width, 5 * 8 + 4);
}

TEST_F(BitmapViews, AnImageViewDrawsItsBitmapOnlyInAFullRedraw) {
  write("b.bmp", make_bmp(16, 10));
  View* image_view = in_window(XV_IMAGE);
  xv_client_viewport(window);
  const uint64_t changes = gfx_change_count();
  // Without the flag the view must not touch the screen, which the unchanged counter shows.
  xv_draw(image_view, 0);
  EXPECT_EQ(gfx_change_count(), changes);
  draw_full(image_view);
  EXPECT_EQ(image_view->width, 15);
  EXPECT_EQ(image_view->height, 9);
  // The bitmap starts at the view's own corner, without the three-pixel inset a button has.
  expect_drawn(115, 92, 16, 10);
}

}  // namespace
