// What the user asked to be written and was not makes the run fail: recordings and screenshots
// on a full disk, the 4 GiB limit of a WAV file. A run ended from outside (SIGTERM, as
// `timeout` sends) still completes its recordings. A recording may not overwrite a file the
// run reads, nor share its file with the other recording.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos/keyboard.h"
#include "machine/clock.h"
#include "runtime/script.h"
#include "runtime/session.h"
#include "tests/support/program_run.h"

namespace {

using program_run::WorkDir;

uint32_t le32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return v;
}

// A full disk is a file-size limit on the run's process: its writes past the limit fail with
// "File too large", as they would with "No space left on device". /dev/full fails every write.
TEST(FailedWrites, MakeTheExitStatusNonZeroAndSaySo) {
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> settings;
    long file_limit;
    const char* says;
    const char* no_file_left;   // a partial file that must not remain
  };
  const Case cases[] = {
      {"line recording to /dev/full", "wait 3500\nclick 35 28\nwait 100\n", {"SONOPROBE_WAV=/dev/full"}, -1,
       "SONOPROBE_WAV: writing /dev/full failed", nullptr},
      {"register log to /dev/full", "wait 3500\nclick 35 28\nwait 100\n", {"SONOPROBE_OPL_LOG=/dev/full"}, -1,
       "SONOPROBE_OPL_LOG: writing /dev/full failed", nullptr},
      {"line recording on a full disk", "wait 3500\nclick 35 28\nwait 100\n", {"SONOPROBE_WAV=line.wav"}, 100'000,
       "SONOPROBE_WAV: writing line.wav failed", nullptr},
      {"register log on a full disk", "wait 3500\nclick 35 28\nwait 100\n", {"SONOPROBE_OPL_LOG=opl.log"}, 512,
       "SONOPROBE_OPL_LOG: writing opl.log failed", nullptr},
      {"screenshot on a full disk", "wait 3500\nshot screen.png\n", {}, 4096, "writing screen.png failed",
       "screen.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkDir dir("failed-write");
    std::vector<std::string> settings = c.settings;
    settings.push_back("SONOPROBE_SCRIPT=" + dir.write("script.txt", c.script));
    const program_run::Result r = program_run::run(program_run::program_path("sonoprobe"), dir.path(), settings,
                                                    {.timeout_ms = 30'000, .file_size_bytes = c.file_limit});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    if (c.no_file_left) {
      EXPECT_FALSE(std::filesystem::exists(dir.file(c.no_file_left)));
    }
  }
}

// A recording that fills the disk (here a file-size limit on the run) keeps what reached it:
// the WAV's header counts exactly the samples in the file, so that it plays up to the failure,
// and the register log holds whole lines only, those written before. The failure is reported
// as it happens, with what the file keeps, and once.
TEST(FailedWrites, ARecordingThatFillsTheDiskKeepsWhatItGot) {
  const std::string tone_30_s = "wait 3500\nclick 35 28\nwait 30000\n";
  struct Case {
    const char* what;
    const char* setting;
    long file_limit;
    const char* says;
  };
  const Case cases[] = {
      // 1 MiB = 44 header bytes and 524266 samples, 10.545 s at 49716 a second
      {"the WAV on 1 MiB", "SONOPROBE_WAV=line.wav", 1 << 20,
       "SONOPROBE_WAV: writing line.wav failed: File too large; the file keeps the first 10.5 s\n"},
      {"the WAV on 100001 bytes: the part of a sample at the end is cut off", "SONOPROBE_WAV=line.wav", 100'001,
       "SONOPROBE_WAV: writing line.wav failed: File too large; the file keeps the first 1.0 s\n"},
      {"the log on 300 bytes, filled at start-up", "SONOPROBE_OPL_LOG=opl.log", 300,
       "SONOPROBE_OPL_LOG: writing opl.log failed: File too large; the log keeps the lines before\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkDir dir("full-recording");
    const program_run::Result r =
        program_run::run(program_run::program_path("sonoprobe"), dir.path(),
                         {"SONOPROBE_SCRIPT=" + dir.write("script.txt", tone_30_s), c.setting},
                         {.timeout_ms = 60'000, .file_size_bytes = c.file_limit});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, c.says) << "reported once";
    if (std::string(c.setting).find("WAV") != std::string::npos) {
      const std::string wav = program_run::read_all(dir.file("line.wav"));
      ASSERT_GE(wav.size(), 44u);
      EXPECT_EQ(wav.size() % 2, 0u) << "whole samples only";
      EXPECT_GE(wav.size(), static_cast<size_t>(c.file_limit) - 1);
      EXPECT_EQ(le32(wav, 40), wav.size() - 44) << "the data size";
      EXPECT_EQ(le32(wav, 4), wav.size() - 8) << "the RIFF size";
    } else {
      std::ifstream log(dir.file("opl.log"));
      int lines = 0;
      for (std::string line; std::getline(log, line); ++lines) {
        unsigned long long sample = 0;
        unsigned reg = 0, value = 0;
        char tail = 0;
        EXPECT_EQ(std::sscanf(line.c_str(), "%llu %x %x%c", &sample, &reg, &value, &tail), 3) << line;
      }
      EXPECT_GT(lines, 5);
      EXPECT_LE(std::filesystem::file_size(dir.file("opl.log")), 300u);
    }
  }
}

// The same screenshot with room to spare is written whole, and the run ends with status 0.
TEST(FailedWrites, AScreenshotWithRoomIsKept) {
  WorkDir dir("shot-kept");
  const program_run::Result r = program_run::run(
      program_run::program_path("sonoprobe"), dir.path(),
      {"SONOPROBE_SCRIPT=" + dir.write("script.txt", "wait 3500\nshot screen.png\n")}, {.timeout_ms = 30'000});
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string png = program_run::read_all(dir.file("screen.png"));
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND") << "the file ends with its closing chunk";
}

// SIGTERM arrives while the program waits in its panel: the run ends at its next poll with
// 128 + 15, and the WAV header gives the data that is in the file, the log its end line.
class StopSignal : public ::testing::Test {
 protected:
  WorkDir dir_{"stop-signal"};
};

// In the death test's child: start recording, take the scripted key, then get the signal.
[[noreturn]] void run_until_terminated(const std::string& script, const std::string& wav, const std::string& log) {
  ::setenv("SONOPROBE_DISPLAY", "headless", 1);
  ::setenv("SONOPROBE_SCRIPT", script.c_str(), 1);
  ::setenv("SONOPROBE_WAV", wav.c_str(), 1);
  ::setenv("SONOPROBE_OPL_LOG", log.c_str(), 1);
  char name[] = "sonoprobe";
  char* argv[] = {name, nullptr};
  if (session_init(1, argv) != -1) std::exit(9);
  while (getch() != 'a') {}
  std::raise(SIGTERM);
  for (;;) kbhit();
}

TEST_F(StopSignal, EndsTheRunWithItsRecordingsComplete) {
  const std::string wav = dir_.file("line.wav"), log = dir_.file("opl.log");
  const std::string script = dir_.write("script.txt", "wait 100\nkey a\nwait 100000\n");
  EXPECT_EXIT(run_until_terminated(script, wav, log), ::testing::ExitedWithCode(128 + SIGTERM), "");
  const std::string bytes = program_run::read_all(wav);
  ASSERT_GE(bytes.size(), 44u);
  EXPECT_EQ(le32(bytes, 40), bytes.size() - 44) << "the data size in the header";
  EXPECT_EQ(le32(bytes, 4), bytes.size() - 8) << "the RIFF size";
  EXPECT_GE(bytes.size() - 44, 2u * 4971) << "at least the 100 ms before the key";
  const std::string text = program_run::read_all(log);
  EXPECT_NE(text.find(" end\n"), std::string::npos) << text;
}

// The settings name an input and a recording, or both recordings, as the same file: refused at
// start with status 2, the input untouched.
TEST(RecordingPaths, ThatNameAnInputOrTheOtherRecordingAreRefused) {
  WorkDir dir("clash");
  const std::string script_text = "wait 3500\n";
  const std::string script = dir.write("script.txt", script_text);
  const std::string ir = dir.write("ir.wav", "");
  std::filesystem::create_directory(dir.file("sub"));
  struct Case {
    const char* what;
    std::vector<std::string> settings;
    const char* says;
  };
  const Case cases[] = {
      {"the WAV is the script", {"SONOPROBE_WAV=" + script}, "SONOPROBE_WAV=" },
      {"the log is the script by another path", {"SONOPROBE_OPL_LOG=sub/../script.txt"}, "names the file SONOPROBE_SCRIPT reads"},
      {"the log is an impulse response", {"SONOPROBE_DUT=wire,ir:" + ir, "SONOPROBE_OPL_LOG=" + ir},
       "names the file SONOPROBE_DUT reads"},
      {"both recordings in one new file", {"SONOPROBE_WAV=rec.out", "SONOPROBE_OPL_LOG=./rec.out"},
       "it names the same file as SONOPROBE_WAV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> settings = c.settings;
    settings.push_back("SONOPROBE_SCRIPT=" + script);
    const program_run::Result r =
        program_run::run(program_run::program_path("sonoprobe"), dir.path(), settings, {.timeout_ms = 30'000});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(program_run::read_all(script), script_text);
    EXPECT_FALSE(std::filesystem::exists(dir.file("rec.out")));
  }
}

}  // namespace
