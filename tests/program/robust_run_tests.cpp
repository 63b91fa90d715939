// Whole runs of the program and the toolkit demo, headless on the virtual clock, that once
// ended badly: scripts that never ended, a click of the keyboard pointer that came late or not
// at all, settings that were accepted and then failed. Each run has a hard time limit, so that
// a hang fails its case instead of stalling the suite; the time a run ended is read from its
// register log's end line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace {

using program_run::WorkDir;

struct ScriptCase {
  const char* what;
  const char* program;
  const char* script;
  std::vector<std::string> settings;
  int status;
  double end_from_ms, end_to_ms;   // the clock time at the end
};

// The program shows its title screen for 3 s before it first looks for input; the demo starts
// at once. Runs without a closing wait end at the first look after the last command.
TEST(ScriptEnd, EveryHeadlessRunEndsWhenItsScriptIsUsedUp) {
  const ScriptCase cases[] = {
      {"15 keys while a button is held", "sonoprobe", "press left\ntype 0123456789abcde\nrelease left\n", {}, 0, 3000, 3100},
      {"16 keys while a button is held: the release may not wait behind the 16th key", "sonoprobe",
       "press left\ntype 0123456789abcdef\nrelease left\n", {}, 0, 3000, 3100},
      {"keyboard pointer: a latched button, 16 keys typed with Scroll Lock on", "sonoprobe",
       "wait 3500\nlock caps on\nkey Enter\nwait 100\nlock scroll on\ntype 0123456789abcdef\nlock scroll off\n",
       {"SONOPROBE_MOUSE=off"}, 0, 3600, 3700},
      {"keyboard pointer: Scroll Lock left on with keys waiting", "xview-demo",
       "lock caps on\nkey Enter\nwait 100\nlock scroll on\ntype 0123ll off\n", {"SONOPROBE_MOUSE=off", "SONOPROBE_MEMORY=40K"},
       0, 100, 150},
      {"ends with a button held and a key waiting", "sonoprobe", "press left\nkey a\n", {}, 0, 3000, 3100},
      {"ends with a pop-up list open and a key waiting", "xview-demo", "move 100 100\npress right\nkey a\n", {}, 0, 0, 50},
      {"ends with a text field's editor open, its release queued", "sonoprobe",
       "wait 3500\nclick 500 195\nclick 9 47\nclick 40 46\n", {}, 0, 3500, 3600},
      {"the demo ends with a text field's editor open", "xview-demo", "key 1\nwait 10\nclick 180 140\n", {}, 0, 10, 60},
      {"the longest wait costs no rendering while the chip is silent", "sonoprobe", "wait 4294967295\n", {}, 0,
       4294967294.0, 4294967395.0},
      {"the longest wait with the tone on and only the register log recording", "sonoprobe",
       "wait 3500\nclick 35 28\nwait 4294967295\n", {}, 0, 4294970794.0, 4294970895.0},
      {"the smallest memory the settings take starts the program", "sonoprobe", "wait 3500\n", {"SONOPROBE_MEMORY=32K"},
       0, 3500, 3600},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.what);
    WorkDir dir("script-end");
    std::vector<std::string> settings = c.settings;
    settings.push_back("SONOPROBE_SCRIPT=" + dir.write("script.txt", c.script));
    settings.push_back("SONOPROBE_OPL_LOG=" + dir.file("opl.log"));
    const program_run::Result r = program_run::run(program_run::program_path(c.program), dir.path(), settings,
                                                    {.timeout_ms = 30'000});
    EXPECT_FALSE(r.timed_out) << "the run did not end";
    if (r.timed_out) continue;
    EXPECT_EQ(r.status, c.status) << r.err;
    const double end_ms = program_run::log_end_ms(dir.file("opl.log"));
    EXPECT_GE(end_ms, c.end_from_ms);
    EXPECT_LE(end_ms, c.end_to_ms);
  }
}

// A sweep or a burst runs until a key. A script that starts one and then ends leaves no key to
// come: the run ends at the loop's next look at the keyboard, with its recordings complete (the
// register log's end line, a WAV header that counts every sample). The range is F-number 291
// to 294 (440 Hz, FREQ up three times), marked with F2 and F3; BURST GO is at (318, 222).
TEST(ScriptEnd, ARunThatEndsInsideASweepOrABurstEnds) {
  const std::string range = "wait 3500\nkey F2\nkey Up Up Up\nkey F3\n";
  struct Case {
    const char* what;
    std::string script;
    double end_from_ms, end_to_ms;
  };
  const Case cases[] = {
      {"SWEEP GO", range + "key F4\nwait 1000\n", 4500, 4600},
      {"SGshowfr", range + "key F5\nwait 1000\n", 4500, 4600},
      {"SweepGra", range + "key F10\nwait 1000\n", 4500, 4700},
      {"SweepMul: the pass under way is finished", range + "key Alt-M\nwait 1000\n", 4500, 5000},
      {"BURST GO: the on and off times under way run out", "wait 3500\nclick 318 222\nwait 1000\n", 4500, 4600},
      {"SWEEP GO, no closing wait: the first step (1 s) is finished", range + "key F4\n", 4500, 4600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkDir dir("sweep-end");
    const program_run::Result r = program_run::run(
        program_run::program_path("sonoprobe"), dir.path(),
        {"SONOPROBE_SCRIPT=" + dir.write("script.txt", c.script), "SONOPROBE_OPL_LOG=" + dir.file("opl.log"),
         "SONOPROBE_WAV=" + dir.file("out.wav")},
        {.timeout_ms = 30'000});
    EXPECT_FALSE(r.timed_out) << "the run did not end";
    if (r.timed_out) continue;
    EXPECT_EQ(r.status, 0) << r.err;
    const double end_ms = program_run::log_end_ms(dir.file("opl.log"));
    EXPECT_GE(end_ms, c.end_from_ms);
    EXPECT_LE(end_ms, c.end_to_ms);
    const std::string wav = program_run::read_all(dir.file("out.wav"));
    ASSERT_GE(wav.size(), 44u);
    uint32_t data_bytes = 0;
    for (int i = 3; i >= 0; --i) data_bytes = data_bytes << 8 | static_cast<uint8_t>(wav[40 + static_cast<size_t>(i)]);
    EXPECT_EQ(data_bytes, wav.size() - 44) << "the WAV header counts every sample on disk";
    // 49716 samples a second, 2 bytes each, from the start to the end line
    EXPECT_NEAR(data_bytes / 2 / 49.716, end_ms, 1.0);
  }
}

// The first register write that keys a channel on (0xB0-0xB8 with bit 5), in ms; -1 if none.
double first_key_on_ms(const std::string& log_path) {
  std::ifstream f(log_path);
  unsigned long long sample = 0;
  unsigned reg = 0, value = 0;
  std::string line;
  while (std::getline(f, line))
    if (std::sscanf(line.c_str(), "%llu %x %x", &sample, &reg, &value) == 3 && reg >= 0xB0 && reg <= 0xB8 &&
        (value & 0x20))
      return sample * 1000.0 / 49716.0;
  return -1;
}

// ON lies at (31, 31) for the keyboard pointer: from the centre (319, 239), nine steps of 32 to
// the left and six up, then two of 8 up. Enter at 3600 ms presses it, and the press is taken
// back at the pointer's next look: the tone keys on then, as for a mouse click at that moment,
// whatever the script does a second later.
TEST(ScriptEnd, KeyboardPointerClickKeysOnWhenItIsMade) {
  const std::string keys =
      "wait 3500\nkey PgUp Left Left Left Left Left Left Left Left Left\nkey Up Up Up Up Up Up PgDn Up Up\n"
      "wait 100\n";
  struct Case {
    const char* what;
    std::string script;
    const char* mouse;
  };
  const Case cases[] = {
      {"a mouse click for reference", "wait 3600\nclick 31 31\nwait 1000\n", "on"},
      {"keyboard pointer, the run quits 2 s later", keys + "key Enter\nwait 1000\nshot on.png\nwait 1000\nquit\n", "off"},
      {"keyboard pointer, a key 2 s later", keys + "key Enter\nwait 1000\nshot on.png\nwait 1000\nkey Home\n", "off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkDir dir("kbd-click");
    const program_run::Result r = program_run::run(
        program_run::program_path("sonoprobe"), dir.path(),
        {"SONOPROBE_SCRIPT=" + dir.write("script.txt", c.script), "SONOPROBE_OPL_LOG=" + dir.file("opl.log"),
         std::string("SONOPROBE_MOUSE=") + c.mouse},
        {.timeout_ms = 30'000});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    const double key_on = first_key_on_ms(dir.file("opl.log"));
    EXPECT_GE(key_on, 3600.0);
    EXPECT_LT(key_on, 3601.0);
  }
}

// Settings that were taken and then hung or failed later: refused at start with status 2 and a
// message that says what is wrong, within the time limit.
TEST(ScriptEnd, SettingsThatCannotWorkAreRefusedAtStart) {
  WorkDir dir("refused");
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.file("folder"));
  const std::string script = dir.write("script.txt", "wait 3500\n");
  struct Case {
    std::vector<std::string> settings;
    const char* says;
  };
  const Case cases[] = {
      {{"SONOPROBE_SCRIPT=" + dir.file("fifo")}, "is a pipe (FIFO), not a file"},
      {{"SONOPROBE_SCRIPT=" + dir.file("folder")}, "is a directory"},
      {{"SONOPROBE_SCRIPT=/dev/zero"}, "/dev/zero: is larger than 16 MiB"},
      {{"SONOPROBE_SCRIPT=" + script, "SONOPROBE_DUT=ir:" + dir.file("fifo")}, "is a pipe (FIFO), not a file"},
      {{"SONOPROBE_SCRIPT=" + script, "SONOPROBE_DUT=ir:" + dir.file("folder")}, "is a directory"},
      {{"SONOPROBE_SCRIPT=" + script, "SONOPROBE_MEMORY=32767"}, "from 32768 to 1073741824"},
      {{"SONOPROBE_SCRIPT=" + script, "SONOPROBE_MEMORY=16K"}, "(32K to 1024M)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings.front() + " " + c.settings.back());
    const program_run::Result r =
        program_run::run(program_run::program_path("sonoprobe"), dir.path(), c.settings, {.timeout_ms = 30'000});
    EXPECT_FALSE(r.timed_out) << "the run did not end";
    if (r.timed_out) continue;
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

}  // namespace
