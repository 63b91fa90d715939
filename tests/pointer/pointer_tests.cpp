// The pointer: the mouse driver's cursor, and the keyboard pointer with its arrow, steps,
// button keys and lock keys, driven through the BIOS keyboard buffer.
#include "tests/support/xview_test_support.h"

namespace {

using xview_test::pixel;
using xview_test::screen_copy;
using xview_test::Toolkit;

constexpr PcKey key_esc{27, 0x01}, key_enter{13, 0x1C}, key_space{32, 0x39};
constexpr PcKey key_home{0, 0x47}, key_up{0, 0x48}, key_pgup{0, 0x49}, key_left{0, 0x4B};
constexpr PcKey key_right{0, 0x4D}, key_down{0, 0x50}, key_pgdn{0, 0x51};
constexpr PcKey key_a{'a', 0x1E};

class KeyboardPointer : public Toolkit {
 protected:
  void SetUp() override {
    Toolkit::SetUp();
    // A background that is neither of the arrow's colours.
    setfillstyle(SOLID_FILL, 9);
    bar(0, 0, getmaxx(), getmaxy());
    for (int x = 0; x < gfx_width; x += 3) putpixel(x, x % gfx_height, 5);
    ptr_init();
  }
  static void press(PcKey key) { ASSERT_TRUE(kbd_push(key)); }
};

TEST_F(KeyboardPointer, WithoutAMouseDriverTheKeyboardPointerStartsInTheMiddle) {
  EXPECT_EQ(ptr_keyboard_mode, 1);
  EXPECT_EQ(ptr_x, 319);
  EXPECT_EQ(ptr_y, 239);
  EXPECT_EQ(ptr_step, 8);
  EXPECT_EQ(ptr_buttons, 0);
  EXPECT_EQ(ptr_visible, 0);
  EXPECT_EQ(ptr_x_scale, 1);
  ASSERT_NE(ptr_under, nullptr);
}

TEST_F(KeyboardPointer, TheArrowIsBlackWithAWhiteOutlineAndItsTipIsThePosition) {
  ptr_move_to(100, 100);
  ptr_show();
  EXPECT_EQ(ptr_visible, 1);
  EXPECT_EQ(pixel(100, 100), WHITE);
  EXPECT_EQ(pixel(104, 100), WHITE);  // top edge
  EXPECT_EQ(pixel(108, 100), WHITE);
  EXPECT_EQ(pixel(100, 104), WHITE);  // left edge
  EXPECT_EQ(pixel(100, 108), WHITE);
  EXPECT_EQ(pixel(102, 102), BLACK);  // inside
  EXPECT_EQ(pixel(103, 103), BLACK);
  EXPECT_EQ(pixel(107, 107), 9);      // beyond the edge from (8,4) to (4,8)
  EXPECT_EQ(pixel(109, 100), 9);
  EXPECT_EQ(pixel(99, 100), 9);
}

struct EdgeCase {
  int x, y;
  int columns, rows;  // of the saved block
};

TEST_F(KeyboardPointer, AtTheScreenEdgesTheSavedBlockShrinksAndHidingRestoresIt) {
  const EdgeCase cases[] = {{639, 100, 1, 9}, {100, 479, 9, 1}, {639, 479, 1, 1}, {633, 473, 7, 7},
                            {0, 0, 9, 9}};
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    const auto before = screen_copy();
    ptr_move_to(c.x, c.y);
    ptr_show();
    EXPECT_EQ(pixel(c.x, c.y), WHITE);
    int columns = 0, rows = 0;
    gfx_image_extents(ptr_under, &columns, &rows);
    EXPECT_EQ(columns + 1, c.columns);
    EXPECT_EQ(rows + 1, c.rows);
    ptr_hide();
    EXPECT_EQ(screen_copy(), before);
  }
}

TEST_F(KeyboardPointer, ShowingAndHidingKeepTheCallersViewportAndColour) {
  setviewport(10, 20, 200, 300, 1);
  setcolor(6);
  ptr_show();
  ptr_hide();
  viewporttype vp;
  getviewsettings(&vp);
  EXPECT_EQ(vp.left, 10);
  EXPECT_EQ(vp.top, 20);
  EXPECT_EQ(vp.right, 200);
  EXPECT_EQ(getcolor(), 6);
}

TEST_F(KeyboardPointer, ShowAndHideDoNothingTwice) {
  ptr_show();
  const auto shown = screen_copy();
  ptr_show();  // would otherwise save the arrow itself as the background
  ptr_hide();
  ptr_hide();
  EXPECT_NE(screen_copy(), shown);
  EXPECT_EQ(pixel(ptr_x, ptr_y), 9);
}

struct MoveCase {
  const char* what;
  int x, y;
  std::vector<PcKey> keys;
  int want_x, want_y;
};

TEST_F(KeyboardPointer, CursorKeysMoveByTheStepAndStopAtTheEdges) {
  const MoveCase cases[] = {
      {"left from 3 stops at 0", 3, 50, {key_left}, 0, 50},
      {"right at the edge stays", 639, 50, {key_right}, 639, 50},
      {"up from 5 stops at 0", 50, 5, {key_up}, 50, 0},
      {"down at the bottom stays", 50, 479, {key_down}, 50, 479},
      {"one step of 8", 100, 100, {key_right, key_down}, 108, 108},
      {"Home makes fine steps", 100, 100, {key_home, key_right}, 101, 100},
      {"PgUp makes big steps", 100, 100, {key_pgup, key_left, key_up}, 68, 68},
      {"PgDn goes back to 8", 100, 100, {key_pgup, key_pgdn, key_right}, 108, 100},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    ptr_step = 8;
    ptr_move_to(c.x, c.y);
    for (const PcKey& k : c.keys) {
      press(k);
      ptr_poll();
    }
    EXPECT_EQ(ptr_x, c.want_x);
    EXPECT_EQ(ptr_y, c.want_y);
    EXPECT_EQ(kbd_buffered(), 0);
  }
}

TEST_F(KeyboardPointer, AMoveRedrawsAVisibleArrowAtItsNewPlace) {
  ptr_move_to(100, 100);
  ptr_show();
  press(key_right);
  ptr_poll();
  EXPECT_EQ(pixel(100, 100), 9);
  EXPECT_EQ(pixel(108, 100), WHITE);
  EXPECT_EQ(ptr_visible, 1);
}

TEST_F(KeyboardPointer, WithCapsLockOffAButtonKeyClicksForOnePoll) {
  press(key_enter);
  ptr_poll();
  EXPECT_EQ(ptr_buttons, ptr_left_button);
  ptr_poll();
  EXPECT_EQ(ptr_buttons, 0);
}

TEST_F(KeyboardPointer, WithCapsLockOnAButtonKeyLatchesUntilPressedAgain) {
  kbd_set_lock(kbd_caps_lock, true);
  press(key_enter);
  ptr_poll();
  EXPECT_EQ(ptr_buttons, ptr_left_button);
  ptr_poll();
  ptr_poll();
  EXPECT_EQ(ptr_buttons, ptr_left_button);
  press(key_space);
  ptr_poll();
  EXPECT_EQ(ptr_buttons, ptr_left_button | ptr_right_button);
  press(key_enter);
  ptr_poll();
  EXPECT_EQ(ptr_buttons, ptr_right_button);
}

TEST_F(KeyboardPointer, EscIsTheMiddleButtonAndNeverReachesTheProgram) {
  ptr_show();
  press(key_esc);
  EXPECT_EQ(ptr_key_waiting(), 0);
  ptr_poll();
  EXPECT_EQ(ptr_buttons, ptr_middle_button);
  EXPECT_EQ(ptr_key_waiting(), 0);
  EXPECT_EQ(kbhit(), 0);
}

TEST_F(KeyboardPointer, AnOrdinaryKeyIsLeftForTheProgramAfterOnePoll) {
  ptr_show();
  press(key_a);
  EXPECT_EQ(ptr_key_waiting(), 0);
  ptr_poll();
  EXPECT_EQ(ptr_key_pending, 1);
  EXPECT_EQ(ptr_buttons, 0);
  EXPECT_EQ(ptr_key_waiting(), 1);
  EXPECT_EQ(ptr_key_pending, 0);
  EXPECT_EQ(getch(), 'a');
}

TEST_F(KeyboardPointer, AnUnclaimedKeyIsDroppedSoThePointerKeysBehindItWork) {
  ptr_move_to(100, 100);
  press(key_a);
  press(key_right);
  ptr_poll();  // looks at 'a' and leaves it
  ptr_poll();  // nobody took it: dropped, then Right is handled
  EXPECT_EQ(ptr_x, 108);
  EXPECT_EQ(kbd_buffered(), 0);
}

TEST_F(KeyboardPointer, ScrollLockHandsEveryKeyToTheProgram) {
  ptr_move_to(100, 100);
  ptr_show();
  kbd_set_lock(kbd_scroll_lock, true);
  press(key_right);
  ptr_poll();
  EXPECT_EQ(ptr_x, 100);
  EXPECT_EQ(ptr_key_waiting(), 1);
  EXPECT_EQ(getch(), 0);
  EXPECT_EQ(getch(), 0x4D);
  kbd_set_lock(kbd_scroll_lock, false);
  press(key_right);
  ptr_poll();
  EXPECT_EQ(ptr_x, 108);
}

TEST_F(KeyboardPointer, ScrollLockFreezesALatchedButton) {
  kbd_set_lock(kbd_caps_lock, true);
  press(key_enter);
  ptr_poll();
  kbd_set_lock(kbd_caps_lock, false);
  kbd_set_lock(kbd_scroll_lock, true);
  ptr_poll();
  EXPECT_EQ(ptr_buttons, ptr_left_button);
}

TEST_F(KeyboardPointer, AHiddenPointerLeavesKeysToTheConsole) {
  press(key_enter);
  EXPECT_EQ(ptr_key_waiting(), 1);
  EXPECT_EQ(getch(), 13);
}

TEST_F(KeyboardPointer, ThePendingFlagIsClearedByEveryWaitingTest) {
  ptr_key_pending = 1;
  ptr_key_waiting();
  EXPECT_EQ(ptr_key_pending, 0);
}

// ---- Mouse driver ------------------------------------------------------------------------

class MousePointer : public Toolkit {
 protected:
  void SetUp() override {
    Toolkit::SetUp();
    mouse_enable(true);
    ptr_init();
  }
};

TEST_F(MousePointer, ADriverThatAnswersIsUsed) {
  EXPECT_EQ(ptr_keyboard_mode, 0);
  EXPECT_EQ(ptr_visible, 0);
  ptr_show();
  EXPECT_TRUE(mouse_cursor_shown());
  ptr_hide();
  EXPECT_FALSE(mouse_cursor_shown());
}

TEST_F(MousePointer, APollReadsPositionAndButtons) {
  mouse_host_state(123, 45, 1);
  ptr_poll();
  EXPECT_EQ(ptr_x, 123);
  EXPECT_EQ(ptr_y, 45);
  EXPECT_EQ(ptr_buttons, ptr_left_button);
  mouse_host_state(123, 45, 0);
  ptr_poll();
  EXPECT_EQ(ptr_buttons, 0);
}

TEST_F(MousePointer, OnAHalfWidthScreenXIsHalvedOnReadingAndDoubledOnSetting) {
  ptr_x_scale = 2;
  mouse_host_state(401, 10, 0);
  ptr_poll();
  EXPECT_EQ(ptr_x, 200);
  ptr_move_to(150, 60);
  int x = 0, y = 0;
  mouse_cursor_position(&x, &y);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 60);
}

TEST_F(MousePointer, MovingLeavesThePositionToTheNextPoll) {
  ptr_poll();
  const int16_t before = ptr_x;
  ptr_move_to(before + 50, 60);
  EXPECT_EQ(ptr_x, before);
  ptr_poll();
  EXPECT_EQ(ptr_x, before + 50);
}

TEST_F(MousePointer, KeysGoToTheConsoleWhileTheMouseIsInUse) {
  ptr_show();
  kbd_push(key_right);
  EXPECT_EQ(ptr_key_waiting(), 1);
  ptr_poll();
  EXPECT_EQ(kbd_buffered(), 1);
}

}  // namespace
