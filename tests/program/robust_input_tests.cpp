// Whole runs of the program on input that once crashed it or was taken when it could not work:
// a sweep file whose range the chip cannot play, a file list on a heap with no room left,
// recording paths that are not files, names that read as options. Each run has a hard time
// limit and is read back from what it left: its register log, its exit status and messages.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/sweep_file.h"
#include "tests/support/program_run.h"

namespace {

using program_run::WorkDir;

// The F-number register writes (0xA0-0xA8) made after after_ms, from the register log.
int fnum_writes_after(const std::string& log_path, double after_ms) {
  std::ifstream f(log_path);
  unsigned long long sample = 0;
  unsigned reg = 0, value = 0;
  int n = 0;
  for (std::string line; std::getline(f, line);)
    if (std::sscanf(line.c_str(), "%llu %x %x", &sample, &reg, &value) == 3 && reg >= 0xA0 && reg <= 0xA8 &&
        sample * 1000.0 / 49716.0 > after_ms)
      ++n;
  return n;
}

void write_gen(const std::string& path, int16_t factor_field, int16_t stop, int16_t start) {
  SweepFileData d;
  d.point_count = 10;
  d.mult_factor = factor_field;   // the encoder stores the integer part
  d.sweep_stop_fnum = stop;
  d.sweep_start_fnum = start;
  std::array<uint8_t, sweep_file_bytes> image{};
  sweep_file_encode(d, image);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
}

// The Graph window (GraphWindow at 500 195), its "L" (9 187), the list's first item (20 205);
// the alert shows for 2.3 s. Then SWEEP GO (F4): a loaded range plays, and with the range the
// program started with (one F-number) nothing does.
TEST(LoadedRange, AFileWhoseRangeTheChipCannotPlayIsRefused) {
  const char* script =
      "wait 3500\nclick 500 195\nwait 500\nclick 9 187\nwait 200\nmove 9 187\nwait 200\nmove 20 205\nwait 100\n"
      "click 20 205\nwait 3000\nkey F4\nwait 1000\n";
  struct Case {
    const char* what;
    int16_t factor_field, stop, start;
    bool plays;
  };
  const Case cases[] = {
      {"start 32767, stop -32768, factor 32", 32, -32768, 32767, false},
      {"stop 1024", 1, 1024, 500, false},
      {"start -1", 1, 600, -1, false},
      {"factor 64", 64, 600, 500, false},
      {"a range the chip plays, 1023 down to 1000 at factor 32", 32, 1000, 1023, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkDir dir("loaded-range");
    write_gen(dir.file("range.gen"), c.factor_field, c.stop, c.start);
    const program_run::Result r = program_run::run(
        program_run::program_path("sonoprobe"), dir.path(),
        {"SONOPROBE_SCRIPT=" + dir.write("script.txt", script), "SONOPROBE_OPL_LOG=" + dir.file("opl.log")},
        {.timeout_ms = 60'000});
    ASSERT_FALSE(r.timed_out) << "the run did not end";
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GE(program_run::log_end_ms(dir.file("opl.log")), 8300.0) << "the run went on to its end";
    const int writes = fnum_writes_after(dir.file("opl.log"), 7300.0);
    if (c.plays) EXPECT_GT(writes, 0) << "the loaded range was not played";
    else EXPECT_EQ(writes, 0) << "a range from the refused file was played";
  }
}

// A heap that holds the Graph window (F9) but not the file list's View record: "L" beeps and
// the run goes on to its end. Heaps around the one first seen stop the list at each of its
// allocations in turn; the last has room for it.
TEST(OutOfMemory, TheFileListOnAFullHeapBeepsAndTheRunGoesOn) {
  const char* script = "wait 3500\nkey F9\nwait 500\nclick 9 187\nwait 500\nkey Esc\nwait 500\n";
  for (const char* memory : {"140600", "140000", "140400", "140800", "141000", "150000"}) {
    SCOPED_TRACE(memory);
    WorkDir dir("list-memory");
    write_gen(dir.file("a.gen"), 1, 600, 500);
    const program_run::Result r = program_run::run(
        program_run::program_path("sonoprobe"), dir.path(),
        {"SONOPROBE_SCRIPT=" + dir.write("script.txt", script), "SONOPROBE_OPL_LOG=" + dir.file("opl.log"),
         std::string("SONOPROBE_MEMORY=") + memory},
        {.timeout_ms = 60'000});
    ASSERT_FALSE(r.timed_out) << "the run did not end";
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("Assertion failed"), std::string::npos) << r.err;
    EXPECT_GE(program_run::log_end_ms(dir.file("opl.log")), 5000.0) << "the run went on to its end";
  }
}

// A recording names a file, or a device that takes data at once. A FIFO once held start-up
// until a reader came (and the first SIGTERM went unheard meanwhile); it is refused at start
// with status 2, as a directory is, and nothing is made in its place.
TEST(RecordingPaths, ThatAreNotFilesOrDevicesAreRefusedAtStart) {
  WorkDir dir("recording-kinds");
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.file("folder"));
  const std::string script = dir.write("script.txt", "wait 3500\n");
  struct Case {
    std::string setting;
    int status;
    const char* says;   // in the error output; null: nothing
  };
  const Case cases[] = {
      {"SONOPROBE_WAV=" + dir.file("fifo"), 2, "SONOPROBE_WAV: "},
      {"SONOPROBE_OPL_LOG=" + dir.file("fifo"), 2, "SONOPROBE_OPL_LOG: "},
      {"SONOPROBE_WAV=" + dir.file("folder"), 2, "SONOPROBE_WAV: "},
      {"SONOPROBE_OPL_LOG=" + dir.file("folder"), 2, "SONOPROBE_OPL_LOG: "},
      {"SONOPROBE_WAV=/dev/null", 0, nullptr},
      {"SONOPROBE_OPL_LOG=/dev/null", 0, nullptr},
      {"SONOPROBE_WAV=/dev/full", 1, "SONOPROBE_WAV: writing /dev/full failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    const program_run::Result r = program_run::run(program_run::program_path("sonoprobe"), dir.path(),
                                                    {"SONOPROBE_SCRIPT=" + script, c.setting}, {.timeout_ms = 20'000});
    ASSERT_FALSE(r.timed_out) << "start-up did not end";
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.says == nullptr) {
      EXPECT_EQ(r.err, "") << r.err;
      continue;
    }
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    if (c.setting.find("fifo") != std::string::npos) {
      EXPECT_NE(r.err.find("fifo: is a pipe (FIFO), not a file"), std::string::npos) << r.err;
    }
    if (c.setting.find("folder") != std::string::npos) {
      EXPECT_NE(r.err.find("folder: cannot create: Is a directory"), std::string::npos) << r.err;
    }
  }
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is still a FIFO";
}

}  // namespace
