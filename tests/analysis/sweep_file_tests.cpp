// Sweep data files: the file image byte by byte, the checks a loaded file must pass, saving
// and loading through the handlers of the save field and the file list, the list of *.gen
// files, refused names, and a save onto a full disk.
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/sweep_file.h"
#include "dos/memory.h"
#include "generator/panel.h"
#include "machine/speaker.h"
#include "tests/support/file_fixture.h"

namespace {

using namespace file_test;

// A recorded sweep of two curves over 300 points from F-number 400 to 699, factor 2.
void record_sweep() {
  sweep.curve_index = 2;
  sweep.point_count = 300;
  sweep.sweep_start_fnum = 400;
  sweep.sweep_stop_fnum = 699;
  gen.mult_index = 3;
  gen.mult_factor = 2.0f;
  for (int p = 0; p < 300; ++p) {
    sweep.sweep_buffer[p * 7 + 0] = static_cast<uint8_t>(128 + p % 100);
    sweep.sweep_buffer[p * 7 + 1] = static_cast<uint8_t>(200 - p % 50);
  }
}

void type_and_save(const char* text) {
  std::snprintf(panel.save_field->text, sizeof panel.save_field->text, "%s", text);
  xv_open(panel.save_window);
  on_save_name(panel.save_field);
}

// A sweep data file written out by hand from the documented layout.
Bytes gen_image(int mark, int curves, int points, int factor, int stop, int start, uint8_t fill) {
  Bytes b;
  for (int v : {mark, curves, points, factor, stop, start}) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  for (int i = 0; i < 7000; ++i) b.push_back(static_cast<uint8_t>(fill + i % 7));
  return b;
}

class SweepFiles : public FileTest {};

// ---- The file image ------------------------------------------------------------------------

TEST_F(SweepFiles, SavedFileHoldsEachFieldAtItsOffset) {
  record_sweep();
  type_and_save("curve");
  const Bytes b = read_file("curve.gen");
  ASSERT_EQ(b.size(), 7012u);
  EXPECT_EQ(b[0], 0x00);
  EXPECT_EQ(b[1], 0x1A);
  EXPECT_EQ(le16(b, 2), 2) << "curve count";
  EXPECT_EQ(le16(b, 4), 300) << "point count";
  EXPECT_EQ(le16(b, 6), 2) << "factor";
  EXPECT_EQ(le16(b, 8), 699) << "stop F-number";
  EXPECT_EQ(le16(b, 10), 400) << "start F-number";
  EXPECT_EQ(b[12 + 0 * 7 + 0], 128);
  EXPECT_EQ(b[12 + 299 * 7 + 0], 128 + 99);
  EXPECT_EQ(b[12 + 10 * 7 + 1], 190);
  EXPECT_EQ(b[12 + 10 * 7 + 2], 0);
  EXPECT_FALSE(open(panel.save_window)) << "a saved file closes the save window";
  EXPECT_TRUE(open(panel.graph_window)) << "and brings the graph to the front";
  EXPECT_EQ(directory("."), std::set<std::string>{"curve.gen"}) << "no temporary file is left";
}

TEST_F(SweepFiles, FactorsAreStoredAsTheirIntegerPartAndHalfAsZero) {
  const struct { float factor; int stored; } cases[] = {{0.5f, 0}, {1.0f, 1}, {4.0f, 4}, {32.0f, 32}};
  for (const auto& k : cases) {
    gen.mult_factor = k.factor;
    type_and_save("f");
    EXPECT_EQ(le16(read_file("f.gen"), 6), k.stored) << k.factor;
    gen.mult_factor = 7.0f;
    std::snprintf(files.file_name_buf, sizeof files.file_name_buf, "f.gen");
    ASSERT_EQ(load_sweep_file(), 1);
    EXPECT_EQ(gen.mult_factor, k.factor) << "read back";
  }
}

// A file taken in and saved again is the same file, byte for byte, the factor 0.5 included.
TEST_F(SweepFiles, LoadedFileSavedAgainHasTheSameBytes) {
  const Bytes original = gen_image(0x1A00, 7, 1000, 0, 1000, 1, 3);
  write_file("orig.gen", original);
  std::snprintf(files.file_name_buf, sizeof files.file_name_buf, "orig.gen");
  ASSERT_EQ(load_sweep_file(), 1);
  EXPECT_EQ(sweep.curve_index, 7);
  EXPECT_EQ(sweep.point_count, 1000);
  EXPECT_EQ(gen.mult_factor, 0.5f);
  EXPECT_EQ(sweep.sweep_stop_fnum, 1000);
  EXPECT_EQ(sweep.sweep_start_fnum, 1);
  EXPECT_EQ(sweep.sweep_buffer[6999], 3 + 6);
  EXPECT_EQ(gen.mult_index, 1) << "the multiplier follows the file's factor 0.5";
  type_and_save("again");
  EXPECT_EQ(read_file("again.gen"), original);
}

// Each file here is refused whole: the state keeps the recorded sweep, the alert says why.
TEST_F(SweepFiles, DamagedFilesAreRefusedAndChangeNothing) {
  Bytes long_file = gen_image(0x1A00, 1, 10, 1, 600, 500, 0);
  long_file.push_back(0);
  Bytes short_file = gen_image(0x1A00, 1, 10, 1, 600, 500, 0);
  short_file.pop_back();
  Bytes picture = {0x0A, 0x05, 0x01, 0x08};
  picture.resize(7012, 0xC3);
  const struct { const char* what; Bytes bytes; } cases[] = {
      {"wrong mark", gen_image(0x1A01, 1, 10, 1, 600, 500, 0)},
      {"mark bytes swapped", gen_image(0x001A, 1, 10, 1, 600, 500, 0)},
      {"short by one byte", short_file},
      {"only the mark", Bytes{0x00, 0x1A}},
      {"empty", Bytes{}},
      {"long by one byte", long_file},
      {"curve count 8", gen_image(0x1A00, 8, 10, 1, 600, 500, 0)},
      {"curve count -1", gen_image(0x1A00, -1, 10, 1, 600, 500, 0)},
      {"point count 0", gen_image(0x1A00, 1, 0, 1, 600, 500, 0)},
      {"point count 1001", gen_image(0x1A00, 1, 1001, 1, 600, 500, 0)},
      {"point count -5", gen_image(0x1A00, 1, -5, 1, 600, 500, 0)},
      {"a picture renamed .gen", picture},
      {"start F-number 32767, stop -32768, factor 32", gen_image(0x1A00, 1, 10, 32, -32768, 32767, 0)},
      {"stop F-number 1024", gen_image(0x1A00, 1, 10, 1, 1024, 500, 0)},
      {"start F-number -1", gen_image(0x1A00, 1, 10, 1, 600, -1, 0)},
      {"factor 64", gen_image(0x1A00, 1, 10, 64, 600, 500, 0)},
      {"factor -1", gen_image(0x1A00, 1, 10, -1, 600, 500, 0)},
  };
  for (const auto& k : cases) {
    record_sweep();
    const auto before = sweep.sweep_buffer;
    write_file("bad.gen", k.bytes);
    std::snprintf(files.file_name_buf, sizeof files.file_name_buf, "bad.gen");
    const std::string pane_before = pane_text(panel.alert_pane);
    EXPECT_EQ(load_sweep_file(), 0) << k.what;
    EXPECT_EQ(pane_text(panel.alert_pane), pane_before + " not a sweep file!\r\n\r\n") << k.what;
    EXPECT_EQ(sweep.curve_index, 2) << k.what;
    EXPECT_EQ(sweep.point_count, 300) << k.what;
    EXPECT_EQ(gen.mult_factor, 2.0f) << k.what;
    EXPECT_EQ(sweep.sweep_stop_fnum, 699) << k.what;
    EXPECT_EQ(sweep.sweep_start_fnum, 400) << k.what;
    EXPECT_TRUE(sweep.sweep_buffer == before) << k.what;
  }
}

// The chip's whole F-number range, 0-1023, and every factor the multiplier sets are taken.
TEST_F(SweepFiles, RangesAndFactorsAtTheirLimitsAreTaken) {
  const struct { int factor_field, stop, start; } cases[] = {
      {0, 1023, 0}, {32, 0, 1023}, {1, 1023, 1023}, {16, 0, 0}, {2, 1, 1022}, {4, 600, 500}, {8, 600, 500},
  };
  for (const auto& k : cases) {
    write_file("edge.gen", gen_image(0x1A00, 1, 10, k.factor_field, k.stop, k.start, 0));
    std::snprintf(files.file_name_buf, sizeof files.file_name_buf, "edge.gen");
    EXPECT_EQ(load_sweep_file(), 1) << k.factor_field << " " << k.stop << " " << k.start;
    EXPECT_EQ(sweep.sweep_stop_fnum, k.stop);
    EXPECT_EQ(sweep.sweep_start_fnum, k.start);
  }
}

TEST_F(SweepFiles, CountsAtTheirLimitsAreTaken) {
  const struct { int curves, points; } cases[] = {{0, 1}, {7, 1000}, {0, 1000}, {7, 1}};
  for (const auto& k : cases) {
    write_file("edge.gen", gen_image(0x1A00, k.curves, k.points, 1, 600, 500, 0));
    std::snprintf(files.file_name_buf, sizeof files.file_name_buf, "edge.gen");
    EXPECT_EQ(load_sweep_file(), 1) << k.curves << " " << k.points;
    EXPECT_EQ(sweep.curve_index, k.curves);
    EXPECT_EQ(sweep.point_count, k.points);
  }
}

// The codec alone, as the command-line tools use it: each fault named, the record untouched.
TEST(SweepFileCodec, EachFaultIsNamedAndTheRecordKeepsItsValues) {
  Bytes long_file = gen_image(0x1A00, 1, 10, 1, 600, 500, 0);
  long_file.push_back(0);
  const struct { const char* what; Bytes bytes; const char* message; } cases[] = {
      {"one byte", Bytes{0x00}, "not a sweep data file (no file mark)"},
      {"wrong mark", gen_image(0x1A01, 1, 10, 1, 600, 500, 0), "not a sweep data file (no file mark)"},
      {"too long", long_file, "not 7012 bytes long"},
      {"curve count 8", gen_image(0x1A00, 8, 10, 1, 600, 500, 0), "curve count outside 0-7"},
      {"point count 0", gen_image(0x1A00, 0, 0, 1, 600, 500, 0), "point count outside 1-1000"},
      {"start 32767, stop -32768", gen_image(0x1A00, 1, 10, 32, -32768, 32767, 0), "F-number outside 0-1023"},
      {"factor 5", gen_image(0x1A00, 1, 10, 5, 600, 500, 0), "frequency factor not 0 (0.5), 1, 2, 4, 8, 16 or 32"},
  };
  for (const auto& k : cases) {
    SweepFileData data;
    data.point_count = 42;
    data.sweep_buffer.fill(9);
    const char* message = sweep_file_decode(k.bytes.data(), k.bytes.size(), data);
    ASSERT_NE(message, nullptr) << k.what;
    EXPECT_STREQ(message, k.message) << k.what;
    EXPECT_EQ(data.point_count, 42) << k.what;
    EXPECT_EQ(data.sweep_buffer[6999], 9) << k.what;
  }
  SweepFileData half;
  half.mult_factor = 0.5f;
  std::array<uint8_t, sweep_file_bytes> image{};
  sweep_file_encode(half, image);
  EXPECT_EQ(image[6], 0);
  EXPECT_EQ(image[7], 0);
  SweepFileData back;
  EXPECT_EQ(sweep_file_decode(image.data(), image.size(), back), nullptr);
  EXPECT_EQ(back.mult_factor, 0.5f);
}

// ---- Names ---------------------------------------------------------------------------------

TEST_F(SweepFiles, RefusedNamesShowTheAlertAndKeepTheSaveWindowOpen) {
  const char* names[] = {
      "curve.gen",          // curve.gen.gen breaks the DOS rules
      "longname9",          // nine characters before the dot
      "a*b",
      "",
      "abcdefghijklmnop",   // 16 characters: refused, not cut to 15
      "-pbklsb",            // the tools would take "-pbklsb.gen" for an option
  };
  for (const char* name : names) {
    const std::string pane_before = pane_text(panel.alert_pane);
    type_and_save(name);
    EXPECT_EQ(pane_text(panel.alert_pane), pane_before + " illegal filename!\r\n\r\n") << name;
    EXPECT_TRUE(open(panel.save_window)) << name;
    EXPECT_TRUE(directory(".").empty()) << name;
  }
}

TEST_F(SweepFiles, AlertBeepsTwiceAndGivesTheChannelBackKeyedOff) {
  gen.cur_fnum = 700;
  gen.mult_index = 4;
  const uint32_t start_ms = clock_ms();
  const int key_writes = fm_regs.writes[0xB0];
  show_illegal_filename();
  EXPECT_GE(clock_ms() - start_ms, 2300u) << "two beeps of 200 + 200 ms, then 1500 ms";
  EXPECT_LT(clock_ms() - start_ms, 2400u);
  EXPECT_FALSE(open(panel.alert_window));
  EXPECT_EQ(chip_fnum(), 700);
  EXPECT_EQ(chip_block(), 4);
  EXPECT_FALSE(chip_key_on());
  EXPECT_GE(fm_regs.writes[0xB0] - key_writes, 4) << "keyed on and off twice";
}

// ---- The list of files ---------------------------------------------------------------------

TEST_F(SweepFiles, ListHoldsTheFirstTwentyNamesInOrder) {
  for (int i = 25; i >= 1; --i) {
    char name[16];
    std::snprintf(name, sizeof name, "g%02d.gen", i);
    write_file(name, gen_image(0x1A00, 1, i, 1, 600, 500, 0));
  }
  write_file("other.pcx", Bytes(10));
  ASSERT_EQ(build_gen_list(), 1);
  ASSERT_NE(files.gen_list, nullptr);
  EXPECT_EQ(files.gen_list->kind, XV_LIST);
  EXPECT_STREQ(files.gen_list->name, " gen  files ");
  ASSERT_EQ(files.gen_list->count, 20);
  EXPECT_STREQ(files.gen_list->items[0], "g01.gen");
  EXPECT_STREQ(files.gen_list->items[19], "g20.gen");
  EXPECT_STREQ(files.gen_names[19], "g20.gen");
}

TEST_F(SweepFiles, NoSweepFileMeansTheLoadButtonDoesNothing) {
  write_file("graph.pcx", Bytes(200));
  const uint32_t free_before = mem_largest_free();
  EXPECT_EQ(build_gen_list(), 0);
  choose_sweep_file(nullptr);
  EXPECT_EQ(files.gen_list, nullptr);
  EXPECT_EQ(mem_largest_free(), free_before);
  EXPECT_FALSE(open(panel.graph_window));
}

TEST_F(SweepFiles, PickedFileIsLoadedAndNamesTheGraph) {
  write_file("a.gen", gen_image(0x1A00, 1, 11, 1, 600, 500, 0));
  write_file("b.gen", gen_image(0x1A00, 3, 222, 8, 900, 300, 9));
  ASSERT_EQ(build_gen_list(), 1);
  files.gen_list->value = 2;
  on_gen_chosen(files.gen_list);
  EXPECT_EQ(sweep.point_count, 222);
  EXPECT_EQ(sweep.curve_index, 3);
  EXPECT_EQ(gen.mult_factor, 8.0f);
  EXPECT_STREQ(graph.graph_title, "b.gen");
  EXPECT_STREQ(panel.graph_window->name, "b.gen");
  EXPECT_TRUE(open(panel.graph_window));
  EXPECT_EQ(xv_top_window, panel.graph_window);
}

// A loaded file plays at its own frequencies: the MULTIPLIER choice, mult_index and the chip's
// block follow the file's factor (0 in the file is 0.5, item 1), and the frequency readout
// shows the tone at that factor.
TEST_F(SweepFiles, LoadedFileSetsTheMultiplierToItsFactor) {
  const struct { int factor_field; float factor; int16_t item; } cases[] = {
      {0, 0.5f, 1}, {1, 1.0f, 2}, {2, 2.0f, 3}, {4, 4.0f, 4}, {8, 8.0f, 5}, {16, 16.0f, 6}, {32, 32.0f, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    gen.mult_index = c.item == 7 ? 2 : 7;   // always another multiplier before the load
    gen.prev_mult_index = gen.mult_index;
    gen.mult_factor = c.item == 7 ? 1.0f : 32.0f;
    panel.multiplier_choice->value = gen.mult_index;
    fm_set_block(tone_channel, gen.mult_index);
    write_file("f.gen", gen_image(0x1A00, 1, 11, c.factor_field, 600, 500, 0));
    std::snprintf(files.file_name_buf, sizeof files.file_name_buf, "f.gen");
    ASSERT_EQ(load_sweep_file(), 1);
    EXPECT_EQ(gen.mult_factor, c.factor);
    EXPECT_EQ(gen.mult_index, c.item);
    EXPECT_EQ(gen.prev_mult_index, c.item);
    EXPECT_EQ(panel.multiplier_choice->value, c.item);
    EXPECT_EQ(chip_block(), c.item);
    EXPECT_EQ(chip_fnum(), 577) << "the F-number stays";
  }
}

// While a range is marked the multiplier is locked: the block stays, the file's factor shows
// (as before this was mended), and the message window says so.
TEST_F(SweepFiles, WithTheMultiplierLockedALoadKeepsTheBlockAndSaysSo) {
  gen.mult_unlocked = 0;
  sweep.sweep_start_set = 1;
  write_file("f.gen", gen_image(0x1A00, 1, 11, 16, 600, 500, 0));
  std::snprintf(files.file_name_buf, sizeof files.file_name_buf, "f.gen");
  ASSERT_EQ(load_sweep_file(), 1);
  EXPECT_EQ(gen.mult_factor, 16.0f);
  EXPECT_EQ(gen.mult_index, 2);
  EXPECT_EQ(panel.multiplier_choice->value, 2);
  EXPECT_EQ(chip_block(), 2);
  EXPECT_EQ(gen.mult_unlocked, 0) << "the marks stay";
  EXPECT_NE(pane_text(panel.message_pane).find("MULTIPLIER LOCKED"), std::string::npos);
  EXPECT_FALSE(open(panel.message_window)) << "the note is shown for a while, then closed";
}

// A DOS name has up to 12 characters, the title holds 11.
TEST_F(SweepFiles, ALongFileNameIsCutToFitTheTitle) {
  write_file("abcdefgh.gen", gen_image(0x1A00, 1, 11, 1, 600, 500, 0));
  ASSERT_EQ(build_gen_list(), 1);
  files.gen_list->value = 1;
  on_gen_chosen(files.gen_list);
  EXPECT_STREQ(graph.graph_title, "abcdefgh.ge");
  EXPECT_STREQ(files.file_name_buf, "abcdefgh.gen");
}

TEST_F(SweepFiles, ListIsHandedBackToTheHeapAfterTheSelection) {
  write_file("a.gen", gen_image(0x1A00, 1, 11, 1, 600, 500, 0));
  const uint32_t in_use = mem_in_use();
  mouse_host_state(100, 100, 0);
  mouse_host_state(110, 117, 0);   // over the first item
  mouse_host_state(110, 117, 4);   // the middle button cancels
  mouse_host_state(110, 117, 0);
  choose_sweep_file(nullptr);
  EXPECT_EQ(files.gen_list, nullptr);
  EXPECT_EQ(mem_in_use(), in_use);
  EXPECT_FALSE(open(panel.graph_window)) << "cancelled: nothing is loaded";
  EXPECT_STREQ(files.gen_names[0], "a.gen") << "the names stay";
}

// A heap taken up to its last 16 bytes cannot hold the list: the beep and the memory message,
// and the recorded sweep and the heap stay as they were. With the room back the list is built.
TEST_F(SweepFiles, AListTheHeapHasNoRoomForIsRefusedWithTheBeep) {
  write_file("a.gen", gen_image(0x1A00, 1, 11, 1, 600, 500, 0));
  record_sweep();
  const auto before = sweep.sweep_buffer;
  std::vector<void*> filler;
  for (uint32_t bytes = 1u << 24; bytes >= 16; bytes /= 2)
    while (void* block = mem_alloc(bytes)) filler.push_back(block);
  const uint32_t in_use = mem_in_use();
  const uint64_t beeps = speaker_sound_calls();
  choose_sweep_file(nullptr);
  EXPECT_EQ(speaker_sound_calls(), beeps + 1) << "one beep";
  EXPECT_NE(pane_text(panel.message_pane).find("te weinig geheugen !!"), std::string::npos);
  EXPECT_EQ(mem_in_use(), in_use);
  EXPECT_EQ(files.gen_list, nullptr);
  EXPECT_EQ(sweep.point_count, 300);
  EXPECT_EQ(sweep.sweep_start_fnum, 400);
  EXPECT_TRUE(sweep.sweep_buffer == before);
  for (void* block : filler) mem_free(block);
  EXPECT_EQ(build_gen_list(), 1) << "with room the list is built";
}

// ---- A full disk ---------------------------------------------------------------------------

class FullDisk : public FullDiskTest {};

TEST_F(FullDisk, FailedSaveIsReportedAndLeavesTheOldFileAlone) {
  record_sweep();
  const auto before = directory(".");
  type_and_save("curve");
  EXPECT_NE(pane_text(panel.alert_pane).find(" could not write!"), std::string::npos);
  EXPECT_TRUE(open(panel.save_window)) << "never reported as saved";
  EXPECT_EQ(directory("."), before) << "no temporary file is left";
  EXPECT_EQ(read_file("curve.gen"), Bytes(50, 0x77));
}

// The same when not even an empty file can be made: the root, curve.gen and the filler take
// the file system's three inodes.
class NoRoomForAFile : public FullDiskTest {
 protected:
  const char* mount_options() const override { return "size=64k,nr_inodes=3"; }
};

TEST_F(NoRoomForAFile, SaveIsReportedAsAFailedWrite) {
  record_sweep();
  const auto before = directory(".");
  type_and_save("new");
  EXPECT_NE(pane_text(panel.alert_pane).find(" could not write!"), std::string::npos);
  EXPECT_TRUE(open(panel.save_window));
  EXPECT_EQ(directory("."), before);
}

}  // namespace
