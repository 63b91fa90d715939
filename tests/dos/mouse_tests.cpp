/*
 * Feeds the mouse driver from the host side with mouse_host_state and reads it back as a DOS
 * program would, through interrupt 0x33 or mouse_read. Between the two sits a queue of states, and
 * the cases pin down what it merges, clamps, repeats or drops. The driver's state is global, so
 * the fixture resets it before and after each test.
 */
#include <gtest/gtest.h>

#include "dos/dos.h"
#include "dos/mouse.h"
#include "machine/clock.h"
#include "runtime/session.h"

namespace {
class MouseDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_init(true);
    session_poll_reset();
    mouse_reset_state();
  }
  void TearDown() override { mouse_reset_state(); }
};

REGS call33(uint16_t function, uint16_t cx = 0, uint16_t dx = 0) {
  REGS in{}, out{};
  in.x.ax = function;
  in.x.cx = cx;
  in.x.dx = dx;
  int86(0x33, &in, &out);
  return out;
}

TEST_F(MouseDriver, ResetAnswersPresentWithButtons) {
  REGS r = call33(0);
  EXPECT_EQ(r.x.ax, 0xFFFF);
  EXPECT_EQ(r.x.bx, 3);
}

TEST_F(MouseDriver, DisabledDriverAnswersNoDriver) {
  mouse_enable(false);
  EXPECT_EQ(call33(0).x.ax, 0);
  mouse_show();
  EXPECT_FALSE(mouse_cursor_shown());
}

// Shows do not pile up above zero: "sssh" goes -1, 0, 0, 0, -1 and ends hidden. Hides do pile up:
// "hhss" goes -2, -3, -2, -1 and stays hidden until a third show.
TEST_F(MouseDriver, ShowCounterNeedsAShowForEveryHide) {
  struct Case { const char* calls; bool shown; };
  // After a reset the counter is -1: hidden. 's' show, 'h' hide.
  const Case cases[] = {{"", false}, {"s", true}, {"ss", true}, {"sh", false}, {"shs", true},
                        {"hhs", false}, {"hhss", false}, {"hhsss", true}, {"sssh", false}};
  for (const Case& c : cases) {
    mouse_reset_state();
    call33(0);
    for (const char* p = c.calls; *p; ++p) call33(*p == 's' ? 1 : 2);
    EXPECT_EQ(mouse_cursor_shown(), c.shown) << "calls '" << c.calls << "'";
  }
}

TEST_F(MouseDriver, EachReadTakesTheNextQueuedState) {
  call33(0);
  mouse_host_state(100, 50, 0);
  mouse_host_state(100, 50, 1);   // press
  mouse_host_state(100, 50, 0);   // release at once
  // Three states are queued but four reads are made. The last finds the queue empty and must
  // repeat the release.
  const int expected_buttons[] = {0, 1, 0, 0};
  for (int b : expected_buttons) {
    REGS r = call33(3);
    EXPECT_EQ(r.x.bx, b);
    EXPECT_EQ(r.x.cx, 100);
    EXPECT_EQ(r.x.dx, 50);
  }
  EXPECT_FALSE(mouse_state_pending());
}

// The 89 moves, x from 11 to 99, collapse into one entry holding the last position. They must not
// fold into the press, or a click would land where the drag ended.
TEST_F(MouseDriver, MovesWithTheSameButtonsMergeButPressesStay) {
  mouse_host_state(10, 10, 1);
  for (int x = 11; x < 100; ++x) mouse_host_state(x, 10, 1);
  int b = 0, x = 0, y = 0;
  mouse_read(&b, &x, &y);
  EXPECT_EQ(x, 10) << "the press keeps its own position";
  EXPECT_EQ(b, 1);
  mouse_read(&b, &x, &y);
  EXPECT_EQ(x, 99);
  EXPECT_FALSE(mouse_state_pending()) << "the moves came as one";
}

TEST_F(MouseDriver, PositionsAreClampedToTheScreen) {
  struct Case { int x, y, cx, dx; };
  const Case cases[] = {{-5, -1, 0, 0}, {700, 500, 639, 479}, {639, 479, 639, 479}, {0, 0, 0, 0}, {320, 9999, 320, 479}};
  for (const Case& c : cases) {
    mouse_host_state(c.x, c.y, 0);
    REGS r = call33(3);
    EXPECT_EQ(r.x.cx, c.cx);
    EXPECT_EQ(r.x.dx, c.dx);
    // The cast turns -5 into 0xFFFB, so the driver has to take the register as signed to clamp it
    // to 0 and not to 639.
    call33(4, static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y));
    r = call33(3);
    EXPECT_EQ(r.x.cx, c.cx) << "set position " << c.x;
    EXPECT_EQ(r.x.dx, c.dx) << "set position " << c.y;
  }
}

TEST_F(MouseDriver, SetPositionMovesTheCursorTheHostDraws) {
  uint64_t sets = mouse_position_set_count();
  call33(4, 200, 300);
  int x = 0, y = 0;
  mouse_cursor_position(&x, &y);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 300);
  EXPECT_EQ(mouse_position_set_count(), sets + 1) << "the host learns that it should move its pointer";
}

TEST_F(MouseDriver, DisabledDriverQueuesNothing) {
  mouse_enable(false);
  mouse_host_state(5, 5, 1);
  EXPECT_FALSE(mouse_state_pending());
}
}  // namespace
