// The picture export: the header byte by byte, the run-length cases, the picture decoded by a
// reader of the test's own and compared with the screen, refused names and a full disk.
#include <cstdio>
#include <string>

#include "generator/panel.h"
#include "tests/support/file_fixture.h"
#include "dos/dosfile.h"

namespace {

using namespace file_test;

// The Graph window's canvas interior on the screen: the window at (0, 0), its client area 5
// right and 22 down, the canvas 12 into it, and the canvas outline one pixel wide.
constexpr int canvas_left = 18, canvas_top = 23;

// The trailing 256-colour palette: the mark 0x0C and 768 bytes.
constexpr size_t palette_256_tail = 769;

// The 16 colours of the header, red, green, blue, as the format's reference lists them.
const Bytes palette_16 = {0x00, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0x00, 0xAA, 0xAA,
                          0xAA, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0xAA, 0xAA, 0x00, 0xAA, 0xAA, 0xAA,
                          0x55, 0x55, 0x55, 0x55, 0x55, 0xFF, 0x55, 0xFF, 0x55, 0x55, 0xFF, 0xFF,
                          0xFF, 0x55, 0x55, 0xFF, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0xFF, 0xFF, 0xFF};

// Decodes a PCX file of 8 bits, one plane: the rows it declares, each bytes-per-line long.
// Empty when the data runs out early or goes on past the last row into the trailing palette.
std::vector<Bytes> decode_pcx(const Bytes& file) {
  if (file.size() < 128 + palette_256_tail) return {};
  const size_t data_end = file.size() - palette_256_tail;
  const int columns = le16(file, 8) - le16(file, 4) + 1;
  const int rows = le16(file, 10) - le16(file, 6) + 1;
  const int line = le16(file, 66);
  std::vector<Bytes> out;
  size_t at = 128;
  for (int y = 0; y < rows; ++y) {
    Bytes row;
    while (static_cast<int>(row.size()) < line) {
      if (at >= data_end) return {};
      int n = 1, v = file[at++];
      if ((v & 0xC0) == 0xC0) {
        if (at >= data_end) return {};
        n = v & 0x3F;
        v = file[at++];
      }
      if (static_cast<int>(row.size()) + n > line) return {};   // a run across two rows
      row.insert(row.end(), n, static_cast<uint8_t>(v));
    }
    row.resize(columns);
    out.push_back(row);
  }
  if (at != data_end) return {};
  return out;
}

// Runs the pixels through rle_put into a file, with the flush at the end, and returns its bytes.
Bytes encoded(const std::vector<int>& pixels) {
  DosFile* f = dos_fopen("run.bin", "wb");
  for (int p : pixels) EXPECT_EQ(rle_put(static_cast<int16_t>(p), f), 0);
  EXPECT_EQ(rle_put(-1, f), 0);
  dos_fclose(f);
  return read_file("run.bin");
}

std::vector<int> repeat(int colour, int n) { return std::vector<int>(n, colour); }
std::vector<int> join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A picture with long runs, single pixels, runs over 63 and colours changing at row ends.
void paint_pattern() {
  setviewport(0, 0, 639, 479, 0);
  for (int y = 0; y < 330; ++y)
    for (int x = 0; x < 640; ++x) putpixel(x, y, y % 3 == 0 ? (x / 70 + y) % 16 : (x * 7 + y) % 16);
}

class Picture : public FileTest {
 protected:
  static void type_and_export(const char* text) {
    std::snprintf(panel.pcx_field->text, sizeof panel.pcx_field->text, "%s", text);
    xv_open(panel.pcx_window);
    on_pcx_name(panel.pcx_field);
  }
};

TEST_F(Picture, HeaderHoldsTheFormatTheSizeAndThePalette) {
  uint8_t h[pcx_header_bytes];
  pcx_header(h);
  const Bytes b(h, h + sizeof h);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), (Bytes{0x0A, 0x05, 0x01, 0x08}));
  EXPECT_EQ(le16(b, 4), 0);
  EXPECT_EQ(le16(b, 6), 0);
  EXPECT_EQ(le16(b, 8), 609);
  EXPECT_EQ(le16(b, 10), 310);
  EXPECT_EQ(le16(b, 12), 610);
  EXPECT_EQ(le16(b, 14), 310);
  EXPECT_EQ(Bytes(b.begin() + 16, b.begin() + 64), palette_16);
  EXPECT_EQ(b[64], 0);
  EXPECT_EQ(b[65], 1);
  EXPECT_EQ(le16(b, 66), 610);
  EXPECT_EQ(le16(b, 68), 2);
  EXPECT_EQ(Bytes(b.begin() + 70, b.end()), Bytes(58, 0));
}

TEST_F(Picture, RunLengthCases) {
  Bytes row_of_one;
  for (int i = 0; i < 9; ++i) row_of_one.insert(row_of_one.end(), {0xFF, 0x07});
  row_of_one.insert(row_of_one.end(), {0xEB, 0x07});   // 9 x 63 + 43 = 610
  const struct { const char* what; std::vector<int> pixels; Bytes want; } cases[] = {
      {"610 pixels of one colour", repeat(7, 610), row_of_one},
      {"a lone colour-5 pixel", {3, 3, 5, 4, 4}, {0xC2, 0x03, 0x05, 0xC2, 0x04}},
      {"63 pixels: one full run", repeat(9, 63), {0xFF, 0x09}},
      {"64 pixels: 63 and 1", repeat(9, 64), {0xFF, 0x09, 0xC1, 0x09}},
      {"126 pixels: two full runs", repeat(2, 126), {0xFF, 0x02, 0xFF, 0x02}},
      {"lone pixels below 192", {0, 15, 1}, {0x00, 0x0F, 0x01}},
      {"a lone 200 needs a count", {200}, {0xC1, 0xC8}},
      {"a lone 192", {1, 192, 1}, {0x01, 0xC1, 0xC0, 0x01}},
      {"nothing", {}, {}},
      {"runs join only equal colours", join(repeat(1, 2), repeat(2, 3)), {0xC2, 0x01, 0xC3, 0x02}},
  };
  for (const auto& k : cases) EXPECT_EQ(encoded(k.pixels), k.want) << k.what;
  EXPECT_EQ(picture.rle_value, -1) << "nothing pending after a flush";
}

TEST_F(Picture, ExportedFileDecodesToTheScreenAndRowsNeverShareARun) {
  xv_open(panel.graph_window);
  paint_pattern();
  type_and_export("graph");
  const Bytes file = read_file("graph.pcx");
  ASSERT_GE(file.size(), 128u);
  EXPECT_EQ(le16(file, 10) + 1, 311) << "Ymax";
  const std::vector<Bytes> rows = decode_pcx(file);
  ASSERT_EQ(rows.size(), 311u) << "311 rows, every run inside its row, the palette after the last";
  int differences = 0;
  for (int y = 0; y < 311; ++y)
    for (int x = 0; x < 610; ++x)
      differences += rows[y][x] != pixel(canvas_left + x, canvas_top + y);
  EXPECT_EQ(differences, 0);
  EXPECT_STREQ(graph.graph_title, "graph.pcx");
  EXPECT_FALSE(open(panel.pcx_window));
  EXPECT_EQ(directory("."), std::set<std::string>{"graph.pcx"}) << "no temporary file is left";
}

// After the picture data: 0x0C, the 16 colours of the header, zeros to 256 colours; the header
// keeps its own palette and fields.
TEST_F(Picture, FileEndsWithTheStandardPaletteOfTheSixteenColours) {
  xv_open(panel.graph_window);
  paint_pattern();
  type_and_export("graph");
  const Bytes file = read_file("graph.pcx");
  ASSERT_GT(file.size(), 128 + palette_256_tail);
  const auto tail = file.end() - palette_256_tail;
  EXPECT_EQ(tail[0], 0x0C);
  EXPECT_EQ(Bytes(tail + 1, tail + 49), palette_16);
  EXPECT_EQ(Bytes(tail + 49, file.end()), Bytes(720, 0));
  EXPECT_EQ(Bytes(file.begin() + 16, file.begin() + 64), palette_16);
  EXPECT_EQ(le16(file, 68), 2) << "palette information";
}

TEST_F(Picture, TwoExportsOfOneScreenAreIdentical) {
  xv_open(panel.graph_window);
  paint_pattern();
  type_and_export("one");
  type_and_export("two");
  EXPECT_EQ(read_file("one.pcx"), read_file("two.pcx"));
}

TEST_F(Picture, TheTitleIsCutToFitAndLongNamesAreRefused) {
  type_and_export("abcdefgh");
  EXPECT_STREQ(graph.graph_title, "abcdefgh.pc") << "11 characters";
  EXPECT_TRUE(fs::exists("abcdefgh.pcx"));

  const std::string pane_before = pane_text(panel.alert_pane);
  type_and_export("abcdefghijklmnop");   // 16 characters
  EXPECT_EQ(pane_text(panel.alert_pane), pane_before + " illegal filename!\r\n\r\n");
  EXPECT_TRUE(open(panel.pcx_window));
  EXPECT_STREQ(graph.graph_title, "abcdefgh.pc") << "unchanged";

  type_and_export("bad*name");
  EXPECT_EQ(directory("."), std::set<std::string>{"abcdefgh.pcx"});
}

class PictureFullDisk : public FullDiskTest {};

TEST_F(PictureFullDisk, FailedExportIsReportedAndLeavesNoFile) {
  const auto before = directory(".");
  std::snprintf(panel.pcx_field->text, sizeof panel.pcx_field->text, "graph");
  on_pcx_name(panel.pcx_field);
  EXPECT_NE(pane_text(panel.alert_pane).find(" could not write!"), std::string::npos);
  EXPECT_EQ(directory("."), before);
  EXPECT_EQ(picture.rle_value, -1);
}

}  // namespace
