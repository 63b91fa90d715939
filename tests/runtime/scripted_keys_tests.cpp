// Scripted keys on the virtual clock, where an idle program skips ahead to the next scripted
// command: a key must be handled when it comes, not when the next command is due. Two polls
// may not count as idle: the one that reads the scan code of an extended key after its 0,
// and the keyboard pointer's poll that ends a click.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "machine/clock.h"
#include "bgi/graphics.h"
#include "bgi/surface.h"
#include "dos/keyboard.h"
#include "dos/mouse.h"
#include "runtime/script.h"
#include "runtime/session.h"
#include "pointer/pointer.h"
#include "tests/support/session_fixture.h"
#include "tests/support/test_paths.h"

namespace {

class ScriptedKeys : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    path_ = test_temp_path("scripted-keys.txt");
  }
  void TearDown() override {
    mouse_enable(true);
    SessionTest::TearDown();
    std::filesystem::remove(path_);
  }
  void load(const std::string& text) {
    std::ofstream(path_) << text;
    std::string error;
    ASSERT_TRUE(script_load(path_, &error)) << error;
    session_poll_setup(false);
  }
  // Comes soon after a command due at `due_us`: a few polls, not the next command's time.
  static void soon_after(uint64_t due_us) {
    EXPECT_GE(clock_us(), due_us);
    EXPECT_LT(clock_us(), due_us + 1000) << "the program skipped ahead";
  }
  std::string path_;
};

TEST_F(ScriptedKeys, AnExtendedKeysScanCodeIsReadAtOnce) {
  load("wait 100\nkey F1\nwait 500\nkey a\n");
  while (!kbhit()) {}
  EXPECT_EQ(getch(), 0);
  EXPECT_EQ(getch(), 0x3B);
  soon_after(100'000);
}

TEST_F(ScriptedKeys, TheKeyboardPointersClickEndsAtTheNextPoll) {
  // Scroll Lock comes 500 ms after Enter: were the poll after the click idle, the lock would
  // come first and freeze the button down.
  load("wait 100\nkey Enter\nwait 500\nlock scroll on\n");
  mouse_enable(false);
  gfx_reset();
  int driver = DETECT, mode = 0;
  initgraph(&driver, &mode, "");
  ptr_init();
  ASSERT_EQ(ptr_keyboard_mode, 1);
  while (ptr_buttons == 0) ptr_poll();
  soon_after(100'000);
  ptr_poll();
  EXPECT_EQ(ptr_buttons, 0);
  soon_after(100'000);
  closegraph();
}

}  // namespace
