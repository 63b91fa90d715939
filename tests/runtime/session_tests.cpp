/*
 * Checks how the input poll spends virtual time and how a scripted session starts and ends. A
 * script is written to a temporary file and loaded, session_poll_setup tells the poll whether
 * there is a window, and kbhit, getch or mouse_read then drive the poll while the clock shows what
 * it cost. The second fixture goes through session_init and environment variables instead. The
 * script and the key queue are global state, so both fixtures reset them, and runs that end the
 * process sit inside EXPECT_EXIT, which runs them in a child.
 */
#include <gtest/gtest.h>

#include "tests/support/test_paths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "dos/dosfile.h"
#include "dos/keyboard.h"
#include "dos/mouse.h"
#include "machine/clock.h"
#include "machine/ports.h"
#include "runtime/delay.h"
#include "runtime/script.h"
#include "runtime/session.h"

namespace fs = std::filesystem;

namespace {
class InputPoll : public ::testing::Test {
 protected:
  // Leaves the poll without its setup: a test calls session_poll_setup itself, after load when it
  // has a script, and picks window or headless there.
  void SetUp() override {
    clock_init(true);
    kbd_reset();
    mouse_reset_state();
    script_reset();
    port_reset();
    path_ = test_temp_path("poll-test.txt");
  }
  void TearDown() override {
    session_poll_reset();
    script_reset();
    kbd_reset();
    mouse_reset_state();
    fs::remove(path_);
  }
  void load(const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // script_load opens the file.
    std::ofstream(path_) << text;
    std::string error;
    ASSERT_TRUE(script_load(path_, &error)) << error;
  }
  std::string path_;
};

TEST_F(InputPoll, IdleProgramSkipsToTheNextScriptedCommand) {
  load("wait 2000\nkey Esc\nwait 100\n");
  session_poll_setup(false);
  while (!kbhit()) {}
  EXPECT_EQ(getch(), 27);
  EXPECT_GE(clock_us(), 2'000'000u);
  // The upper bound allows ten polls after the key is due; more would mean that the clock jumped
  // past it.
  EXPECT_LT(clock_us(), 2'000'000u + 10 * session_poll_cost_us);
}

// The key is due at 1000 ms. After 99 steps the clock stands at 990 ms plus the small cost of the
// polls, so the hundredth look is the first to find it.
TEST_F(InputPoll, BusyProgramIsNotSkippedAhead) {
  load("wait 1000\nkey a\n");
  session_poll_setup(false);
  int steps = 0;
  do {
    delay(10);   // a sweep step: time spent, then a look at the keyboard
    ++steps;
  } while (!kbhit());
  EXPECT_EQ(steps, 100) << "the key came after the hundredth step, not before";
}

TEST_F(InputPoll, PortBusyWaitAlsoCountsAsWork) {
  load("wait 5\nkey a\n");
  session_poll_setup(false);
  uint64_t polls = 0;
  do {
    inportb(0x22E);
    ++polls;
  } while (!kbhit());
  // The due time divided by the cost of one round, rounded up. If a round cost 7 us, 714 rounds
  // would reach only 4998 us, and (5000 + 6) / 7 gives the 715 that are needed.
  EXPECT_EQ(polls, (5000 + session_poll_cost_us + port_access_us - 1) / (session_poll_cost_us + port_access_us));
}

TEST_F(InputPoll, PendingMouseStateIsNotIdle) {
  session_poll_setup(false);
  // Queued before the poll, so mouse_read has news to deliver and the clock may move by one poll's
  // cost and nothing more.
  mouse_host_state(10, 10, 1);
  uint64_t before = clock_us();
  int b = 0, x = 0, y = 0;
  mouse_read(&b, &x, &y);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(clock_us() - before, session_poll_cost_us);
}

TEST_F(InputPoll, WithoutSetupAPollNeverIdles) {
  session_poll_reset();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(kbhit());
  EXPECT_EQ(clock_us(), 3 * session_poll_cost_us);
}

TEST_F(InputPoll, WindowWithNothingScheduledWaitsForTheHost) {
  session_poll_setup(true);
  // Gives the next poll an earlier one to compare with, and keeps its own cost out of the measured
  // span.
  kbhit();
  uint64_t before = clock_us();
  kbhit();   // nothing happened since the last poll: idle
  EXPECT_EQ(clock_us() - before, session_poll_cost_us + session_idle_wait_us);
}

TEST_F(InputPoll, HeadlessWithoutAScriptEndsWhenIdle) {
  session_poll_setup(false);
  // The loop has no way out of its own, so status 0 can only come from the poll ending the
  // process.
  EXPECT_EXIT({ for (;;) kbhit(); }, ::testing::ExitedWithCode(0), "");
}

// getch takes the key first; the 300 ms wait is then still to run, and the idle polls must get
// through it before the process ends.
TEST_F(InputPoll, HeadlessEndsWhenTheScriptIsUsedUp) {
  load("key a\nwait 300\n");
  session_poll_setup(false);
  EXPECT_EXIT(
      {
        while (getch() != 'a') {}
        for (;;) kbhit();
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(InputPoll, ExitClosesOpenFilesSoTheirDataIsWritten) {
  fs::path dir = test_temp_path("exit-dir");
  fs::create_directories(dir);
  std::string file = (dir / "pollexit.gen").string();
  // A file left from an earlier run would otherwise satisfy the size check below.
  fs::remove(file);
  EXPECT_EXIT(
      {
        fs::current_path(dir);
        DosFile* f = dos_fopen("pollexit.gen", "wb");
        dos_fwrite("0123456789", 1, 10, f);
        session_exit(3);
      },
      ::testing::ExitedWithCode(3), "");
  // The child changed only its own working directory, so the parent looks the file up by its full
  // path. All 10 bytes must be there although the child did not close the file itself.
  EXPECT_EQ(fs::file_size(file), 10u);
  fs::remove_all(dir);
}

TEST_F(InputPoll, MalformedScriptStopsStartUpWithStatusTwo) {
  std::ofstream(path_) << "key Esc\nclick 1\n";
  ::setenv("SONOPROBE_SCRIPT", path_.c_str(), 1);
  char name[] = "sonoprobe";
  char* argv[] = {name, nullptr};
  testing::internal::CaptureStderr();
  int status = session_init(1, argv);
  std::string err = testing::internal::GetCapturedStderr();
  ::unsetenv("SONOPROBE_SCRIPT");
  // A result other than -1 is the exit status for the caller; -1 means that the program goes on.
  EXPECT_EQ(status, 2);
  EXPECT_NE(err.find("line 2: expected click"), std::string::npos) << err;
}
}  // namespace

namespace {
// The whole layer as the program meets it: settings from the environment, a scripted run on
// the virtual clock, headless, ending when the script is used up.
class ScriptedRun : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = test_temp_path("run-test.txt");
    const char* display = std::getenv("SONOPROBE_DISPLAY");
    // Copied into a string at once, because a later setenv may invalidate the pointer that getenv
    // returned.
    old_display_ = display ? display : "";
    ::setenv("SONOPROBE_DISPLAY", "headless", 1);
  }
  void TearDown() override {
    ::unsetenv("SONOPROBE_SCRIPT");
    if (old_display_.empty()) ::unsetenv("SONOPROBE_DISPLAY");
    else ::setenv("SONOPROBE_DISPLAY", old_display_.c_str(), 1);
    session_poll_reset();
    script_reset();
    kbd_reset();
    fs::remove(path_);
  }
  // Called inside EXPECT_EXIT, so the variable and the session it starts exist only in the child.
  // The script file is shared with the parent, whose TearDown removes it.
  int init_with_script(const std::string& text) {
    std::ofstream(path_) << text;
    ::setenv("SONOPROBE_SCRIPT", path_.c_str(), 1);
    char name[] = "sonoprobe";
    char* argv[] = {name, nullptr};
    return session_init(1, argv);
  }
  std::string path_, old_display_;
};

// No wait separates h, i and Esc, so all three are due at 3000 ms and the printed time must still
// be in that millisecond. Status 9 marks a start that failed.
TEST_F(ScriptedRun, KeysArriveAtTheirTimesAndTheRunEndsWithStatusZero) {
  EXPECT_EXIT(
      {
        if (init_with_script("wait 3000\ntype hi\nkey Esc\n") != -1) std::exit(9);
        std::string typed;
        for (int c = getch(); c != 27; c = getch()) typed += static_cast<char>(c);
        std::fprintf(stderr, "typed %s at %u ms\n", typed.c_str(), clock_ms());
        for (;;) kbhit();
      },
      ::testing::ExitedWithCode(0), "typed hi at 3000 ms");
}

// The quit is due at 10 ms, with a key right behind it. Status 8 would show that the program lived
// long enough to see that key.
TEST_F(ScriptedRun, QuitEndsAtOnce) {
  EXPECT_EXIT(
      {
        if (init_with_script("wait 10\nquit\nkey a\n") != -1) std::exit(9);
        for (;;) {
          delay(1);   // busy: no idle skipping, the quit still comes on time
          if (kbhit()) std::exit(8);
        }
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ScriptedRun, VersionArgumentPrintsAndReturnsZero) {
  char name[] = "sonoprobe", version[] = "--version";
  char* argv[] = {name, version, nullptr};
  testing::internal::CaptureStdout();
  EXPECT_EQ(session_init(2, argv), 0);
  // The literals are joined at compile time, so SONOPROBE_VERSION has to be a string literal
  // itself.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Sonoprobe " SONOPROBE_VERSION "\n");
}

// The settings, then the host's audio devices, so that a name can be copied from the list: a
// program without sound has none.
TEST_F(ScriptedRun, HelpArgumentListsTheSettingsAndTheAudioDevices) {
  char name[] = "sonoprobe", help[] = "--help";
  char* argv[] = {name, help, nullptr};
  testing::internal::CaptureStdout();
  EXPECT_EQ(session_init(2, argv), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  // The spaces around the name tie the match to the setting's own entry in the list.
  EXPECT_NE(out.find("  SONOPROBE_AUDIO_IN "), std::string::npos) << out;
  EXPECT_NE(out.find("Audio output devices:\n      (none found)\nAudio capture devices:\n      (none found)\n"),
            std::string::npos) << out;
}
}  // namespace
