/*
 * Exercises the script language in two stages: script_parse turning text into a command list, then
 * loaded scripts being played into the keyboard buffer, the mouse and the lock keys. A running
 * case loads a script, moves the clock by hand or through delay(), lets script_run_due carry out
 * what is due, and reads the result with the calls a program would use. Script, clock, keyboard
 * and mouse are global state, so the fixture resets them for each case. Key reads also poll and so
 * run the script on; checks of what is held or buffered therefore have to come before the keys are
 * drained.
 */
#include <gtest/gtest.h>

#include "tests/support/test_paths.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos/keyboard.h"
#include "dos/mouse.h"
#include "machine/clock.h"
#include "runtime/delay.h"
#include "runtime/script.h"
#include "runtime/session.h"

namespace {
// A parse failure is recorded with EXPECT, because ASSERT cannot be used in a function that
// returns a value. The caller goes on with whatever list came back, so it has to assert the size
// before it indexes.
std::vector<ScriptCommand> parsed(std::string_view text) {
  std::vector<ScriptCommand> commands;
  std::string error;
  EXPECT_TRUE(script_parse(text, &commands, &error)) << error;
  return commands;
}

TEST(ScriptParse, EveryCommand) {
  auto c = parsed(
      "# a comment\n"
      "\n"
      "wait 250\n"
      "key Enter F10 Alt-X a\n"
      "type Hello, world #1\n"
      "move 10 20\n"
      "press left\n"
      "release right\n"
      "click 639 479 middle\n"
      "click 5 6\n"
      "lock scroll on\n"
      "lock caps off\n"
      "shot out/screen.png\n"
      "   quit   # trailing comment\n");
  ASSERT_EQ(c.size(), 12u);
  EXPECT_EQ(c[0].kind, ScriptCommand::wait);
  EXPECT_EQ(c[0].ms, 250u);
  EXPECT_EQ(c[0].line, 3);
  EXPECT_EQ(c[1].kind, ScriptCommand::key);
  EXPECT_EQ(c[1].names, (std::vector<std::string>{"Enter", "F10", "Alt-X", "a"}));
  EXPECT_EQ(c[2].kind, ScriptCommand::type);
  EXPECT_EQ(c[2].text, "Hello, world #1") << "type takes the rest of the line as it is";
  EXPECT_EQ(c[3].kind, ScriptCommand::move);
  EXPECT_EQ(c[3].x, 10);
  EXPECT_EQ(c[3].y, 20);
  EXPECT_EQ(c[4].kind, ScriptCommand::press);
  // Buttons are bit values, as mouse_read reports them: left 1, right 2, middle 4.
  EXPECT_EQ(c[4].button, 1);
  EXPECT_EQ(c[5].kind, ScriptCommand::release);
  EXPECT_EQ(c[5].button, 2);
  EXPECT_EQ(c[6].kind, ScriptCommand::click);
  EXPECT_EQ(c[6].button, 4);
  EXPECT_EQ(c[6].x, 639);
  EXPECT_EQ(c[7].button, 1) << "click presses the left button unless told";
  EXPECT_EQ(c[8].kind, ScriptCommand::lock);
  EXPECT_EQ(c[8].lock_bit, kbd_scroll_lock);
  EXPECT_TRUE(c[8].on);
  EXPECT_EQ(c[9].lock_bit, kbd_caps_lock);
  EXPECT_FALSE(c[9].on);
  EXPECT_EQ(c[10].kind, ScriptCommand::shot);
  EXPECT_EQ(c[10].text, "out/screen.png");
  EXPECT_EQ(c[11].kind, ScriptCommand::quit);
  EXPECT_EQ(c[11].line, 14);
}

TEST(ScriptParse, WindowsLineEndingsAndNoFinalNewline) {
  auto c = parsed("wait 5\r\nkey Esc\r\ntype ab\r\nquit");
  ASSERT_EQ(c.size(), 4u);
  // type keeps the rest of its line as it is, so a carriage return left on the line would show up
  // here as a third character.
  EXPECT_EQ(c[2].text, "ab");
  EXPECT_EQ(c[3].kind, ScriptCommand::quit);
}

TEST(ScriptParse, MalformedLinesAreReportedWithTheirNumber) {
  struct Case { const char* text; const char* error; };
  // The coordinates 640 and 480 are each one past the screen's last pixel, and 99999999999 is
  // beyond the longest wait, 4294967295. Text is checked byte by byte: the accented letter is the
  // two bytes C3 A9, and the first, 0xC3 = 195, is the one reported. In "key #" the sign opens a
  // comment, which leaves key without a name.
  const Case cases[] = {
      {"jump 3", "line 1: unknown command 'jump'"},
      {"wait 1\nwait", "line 2: expected wait <ms>"},
      {"wait -1", "line 1: wait needs milliseconds, not '-1'"},
      {"wait 1.5", "line 1: wait needs milliseconds"},
      {"wait 10 20", "line 1: expected wait <ms>"},
      {"wait 99999999999", "line 1: wait needs milliseconds"},
      {"key", "line 1: expected key <name>"},
      {"key Enter Return", "line 1: unknown key name 'Return'"},
      {"key #", "line 1: expected key <name>"},
      {"type", "line 1: expected type <text>"},
      {"type caf\xc3\xa9", "line 1: type: no key gives the character code 195"},
      {"move 10", "line 1: expected move <x> <y>"},
      {"move 640 0", "line 1: x must be a whole number 0-639, not '640'"},
      {"move 0 480", "line 1: y must be a whole number 0-479, not '480'"},
      {"move -1 0", "line 1: x must be"},
      {"move a b", "line 1: x must be"},
      {"press", "line 1: expected press|release"},
      {"press both", "line 1: unknown button 'both'"},
      {"release left right", "line 1: expected press|release"},
      {"click 1 2 3 4", "line 1: expected click"},
      {"click 1 2 side", "line 1: unknown button 'side'"},
      {"lock num on", "line 1: unknown lock 'num'"},
      {"lock caps maybe", "line 1: lock needs on or off"},
      {"lock caps", "line 1: expected lock"},
      {"shot", "line 1: expected shot <file.png>"},
      {"shot screen.bmp", "line 1: shot needs a file name ending in .png"},
      {"shot .png", "line 1: shot needs a file name ending in .png"},
      {"quit now", "line 1: expected quit alone"},
      {"# ok\n\nkey Esc\n  \nkey Nope", "line 5: unknown key name 'Nope'"},
      {"Wait 5", "line 1: unknown command 'Wait'"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptCommand> commands;
    std::string error;
    EXPECT_FALSE(script_parse(c.text, &commands, &error)) << c.text;
    // rfind from position 0 matches only at the start, so the table may give just the beginning of
    // a message.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << "script '" << c.text << "' gave '" << error << "'";
    // An error gives no commands at all, even when good lines come before the bad one, as in "wait
    // 1\nwait".
    EXPECT_TRUE(commands.empty());
  }
}

// Editors that save UTF-8 with a byte-order mark: the mark is not part of the first command.
TEST(ScriptParse, ByteOrderMarkIsSkipped) {
  // The command after the mark must not begin with a digit or a letter from a to f: \xBF takes in
  // every hex digit that follows, so "click" there would lose its c to the escape.
  auto c = parsed("\xEF\xBB\xBFkey Esc\nwait 5\n");
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].kind, ScriptCommand::key);
  EXPECT_EQ(c[0].names, std::vector<std::string>{"Esc"});
  std::vector<ScriptCommand> commands;
  std::string error;
  EXPECT_FALSE(script_parse("key Esc\n\xEF\xBB\xBFkey Esc\n", &commands, &error)) << "only at the start";
}

TEST(ScriptParse, EmptyAndCommentOnlyScriptsHaveNoCommands) {
  EXPECT_TRUE(parsed("").empty());
  EXPECT_TRUE(parsed("# nothing\n   \n\t# at all\n").empty());
}

// ---- Running -------------------------------------------------------------------------------
class ScriptRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock starts at 0, so the due times in the cases are plain sums of the waits, in
    // microseconds.
    clock_init(true);
    session_poll_reset();
    kbd_reset();
    mouse_reset_state();
    script_reset();
    path_ = test_temp_path("script-test.txt");
  }
  void TearDown() override {
    script_reset();
    kbd_reset();
    mouse_reset_state();
    std::filesystem::remove(path_);
  }
  void load(const std::string& text) {
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before script_load opens the file.
    std::ofstream(path_) << text;
    std::string error;
    ASSERT_TRUE(script_load(path_, &error)) << error;
  }
  // Empties the buffer through the BIOS calls and keeps the low byte of each key, its character;
  // the scan code in the high byte is dropped. Reading makes room, so keys the script still holds
  // move up and are returned too.
  static std::string drain_keys() {
    std::string s;
    uint16_t key = 0;
    while (bios_key_peek(&key)) s += static_cast<char>(bios_key_read() & 0xFF);
    return s;
  }
  std::string path_;
};

TEST_F(ScriptRunner, LoadReportsTheFileAndLine) {
  std::ofstream(path_) << "key Esc\nbogus\n";
  std::string error;
  EXPECT_FALSE(script_load(path_, &error));
  EXPECT_EQ(error, path_ + ": line 2: unknown command 'bogus'");
  EXPECT_FALSE(script_active());
  EXPECT_FALSE(script_load("/nonexistent/x", &error));
}

// A script that is not a file is refused at once: a directory ran as an empty script, a FIFO
// without a writer blocked for ever, /dev/zero read until the memory ran out. /dev/null is an
// empty script.
TEST_F(ScriptRunner, OnlyARegularFileOfLimitedSizeLoads) {
  const std::string dir = test_temp_path("script-dir"), fifo = test_temp_path("script-fifo");
  const std::string big = test_temp_path("script-big");
  std::filesystem::create_directory(dir);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream{big}.close();
  // One byte over the limit: 16 * 1024 * 1024 + 1 = 16777217.
  std::filesystem::resize_file(big, 16u * 1024 * 1024 + 1);
  struct Case { std::string path, says; };
  const Case cases[] = {{dir, "is a directory"},
                        {fifo, "is a pipe"},
                        {"/dev/zero", "is larger than 16 MiB"},
                        {big, "is larger than 16 MiB"}};
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(script_load(c.path, &error)) << c.path;
    EXPECT_EQ(error.rfind(c.path + ": ", 0), 0u) << "names the file: " << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_FALSE(script_active());
  }
  // TearDown removes only path_, so this case clears away its own three.
  std::filesystem::remove(dir);
  std::filesystem::remove(fifo);
  std::filesystem::remove(big);
  std::string error;
  EXPECT_TRUE(script_load("/dev/null", &error)) << "an empty device is an empty script: " << error;
  EXPECT_TRUE(script_used_up());
}

TEST_F(ScriptRunner, CommandsComeAtTheirClockTimes) {
  load("wait 100\nkey a\nwait 50\nwait 50\nkey b\nkey c\n");
  EXPECT_EQ(script_next_due_us(), 100'000u);
  script_run_due();
  EXPECT_EQ(kbd_buffered(), 0);
  clock_wait_until_us(99'999);
  script_run_due();
  EXPECT_EQ(kbd_buffered(), 0);
  clock_wait_until_us(100'000);
  script_run_due();
  EXPECT_EQ(drain_keys(), "a");
  EXPECT_EQ(script_next_due_us(), 200'000u) << "waits add up from the time a was pressed";
  clock_wait_until_us(200'000);
  script_run_due();
  EXPECT_EQ(drain_keys(), "bc") << "a command without a wait follows at once";
  EXPECT_TRUE(script_used_up());
  EXPECT_EQ(script_next_due_us(), UINT64_MAX);
}

TEST_F(ScriptRunner, LateCommandMovesTheRestOnByItsLateness) {
  load("wait 10\nkey a\nwait 10\nkey b\n");
  clock_wait_until_us(50'000);   // the program was busy past the first command's time
  script_run_due();
  EXPECT_EQ(drain_keys(), "a");
  // b comes 10 ms after a was really pressed, 50000 + 10000, and not at the 20000 the script alone
  // would give.
  EXPECT_EQ(script_next_due_us(), 60'000u);
}

TEST_F(ScriptRunner, ClosingWaitKeepsTheScriptGoing) {
  load("key a\nwait 500\n");
  script_run_due();
  // The key has gone out at 0, but the wait counts as a command still running until script_run_due
  // is called at or after its end.
  EXPECT_FALSE(script_used_up());
  EXPECT_EQ(script_next_due_us(), 500'000u);
  clock_wait_until_us(500'000);
  script_run_due();
  EXPECT_TRUE(script_used_up());
}

TEST_F(ScriptRunner, KeysWaitForRoomInTheBufferAndAreNeverLost) {
  load("type abcdefghijklmnopqrst\nkey Enter\n");
  script_run_due();
  EXPECT_EQ(kbd_buffered(), kbd_buffer_keys);
  // 20 letters and Enter make 21 keys; 15 fit in the buffer and 6 are held.
  EXPECT_EQ(script_held_keys(), 6u);
  std::string typed;
  // The guard turns a key that never drains into a failed comparison instead of a hang.
  for (int guard = 0; guard < 100 && kbd_buffered() > 0; ++guard) {
    typed += static_cast<char>(getch());   // each read is a poll, which runs the script on
  }
  EXPECT_EQ(typed, "abcdefghijklmnopqrst\r");
  EXPECT_EQ(script_held_keys(), 0u);
}

// The pointer and the lock keys do not wait behind keys that find the buffer full: a release
// held back there kept a program that waits for it (and never reads keys meanwhile) waiting
// for ever. Keys of later commands still queue behind the held ones.
TEST_F(ScriptRunner, OnlyKeysWaitBehindAFullBuffer) {
  load("press left\ntype 0123456789abcdef\nrelease left\nlock scroll on\nkey Enter\n");
  script_run_due();
  // Used up means that no command is left; keys may still be held, as the count below shows.
  EXPECT_TRUE(script_used_up());
  EXPECT_EQ(bios_shift_state() & kbd_scroll_lock, kbd_scroll_lock);
  const int expected_buttons[] = {1, 0};
  for (int e : expected_buttons) {
    int b = -1, x = 0, y = 0;
    mouse_read(&b, &x, &y);
    EXPECT_EQ(b, e);
  }
  // 16 characters and Enter make 17 keys for 15 places, so f and Enter are held. This is checked
  // before the drain, which lets them in.
  EXPECT_EQ(script_held_keys(), 2u);
  EXPECT_EQ(drain_keys(), "0123456789abcdef\r") << "each read polls, and the held keys follow in order";
}

TEST_F(ScriptRunner, KeysCarryTheirScanCodes) {
  load("key F1 Alt-X Ctrl-C\n");
  script_run_due();
  // The high byte is the scan code and the low byte the character: F1 and Alt-X have character 0,
  // Ctrl-C has 3.
  EXPECT_EQ(bios_key_read(), 0x3B00);
  EXPECT_EQ(bios_key_read(), 0x2D00);
  EXPECT_EQ(bios_key_read(), 0x2E03);
}

TEST_F(ScriptRunner, ClickIsAPressAndAReleaseInTwoReads) {
  load("click 100 200\nmove 300 100\npress right\nrelease right\n");
  script_run_due();
  struct Read { int buttons, x, y; };
  // All four commands run at the same clock time, yet each change is queued and handed out one per
  // read, so a program sees every press. The click takes two entries, which makes five.
  const Read expected[] = {{1, 100, 200}, {0, 100, 200}, {0, 300, 100}, {2, 300, 100}, {0, 300, 100}};
  for (const Read& e : expected) {
    int b = -1, x = -1, y = -1;
    mouse_read(&b, &x, &y);
    EXPECT_EQ(b, e.buttons);
    EXPECT_EQ(x, e.x);
    EXPECT_EQ(y, e.y);
  }
  EXPECT_FALSE(mouse_state_pending());
}

TEST_F(ScriptRunner, DragHoldsTheButtonWhileMoving) {
  load("move 10 10\npress left\nmove 50 60\nrelease left\n");
  script_run_due();
  // The third read is the move: it still carries the button pressed before it.
  const int expected_buttons[] = {0, 1, 1, 0};
  for (int e : expected_buttons) {
    int b = -1, x = 0, y = 0;
    mouse_read(&b, &x, &y);
    EXPECT_EQ(b, e);
  }
}

TEST_F(ScriptRunner, LocksSetTheShiftState) {
  load("lock caps on\nlock scroll on\nwait 1\nlock caps off\n");
  script_run_due();
  EXPECT_EQ(bios_shift_state(), kbd_caps_lock | kbd_scroll_lock);
  clock_wait_until_us(1000);
  script_run_due();
  EXPECT_EQ(bios_shift_state() & (kbd_caps_lock | kbd_scroll_lock), kbd_scroll_lock);
}

TEST_F(ScriptRunner, QuitEndsTheProgramWithStatusZero) {
  load("key a\nquit\n");
  // The statement runs in a child process, so quit ends that child and the suite goes on;
  // returning without an exit would fail the case.
  EXPECT_EXIT(script_run_due(), ::testing::ExitedWithCode(0), "");
}
}  // namespace

// A DOS program busy-waiting in delay() still got its keys: the keyboard interrupt filled the
// buffer meanwhile. Scripted commands likewise fall due inside a delay, each at its own time,
// and a command held back for a full buffer does not stop the delay from ending.
TEST_F(ScriptRunner, CommandsFallDueDuringADelay) {
  load("wait 100\nkey a\nwait 100\nkey b\nwait 1000\nkey c\n");
  // a falls due at 100 ms and b at 200 ms, both inside this delay, which still ends at exactly 250
  // ms. c is due at 1200 ms, within the next delay, which ends at 1250.
  delay(250);
  EXPECT_EQ(clock_us(), 250'000u);
  EXPECT_EQ(drain_keys(), "ab");
  delay(1000);
  EXPECT_EQ(drain_keys(), "c");
}

TEST_F(ScriptRunner, HeldBackKeysDoNotStallADelay) {
  std::string many = "type ";
  // Five more keys than the buffer takes, and nothing reads any during the delay: if the delay
  // waited for room, it would never end.
  for (int i = 0; i < kbd_buffer_keys + 5; ++i) many += 'x';
  load(many + "\n");
  delay(10);
  EXPECT_EQ(clock_us(), 10'000u);
  EXPECT_TRUE(kbd_buffer_full());
}
