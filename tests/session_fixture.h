// The session as every test that drives it starts: a virtual clock at 0, the input poll's hooks
// set but a poll never idle, empty keyboard and mouse queues (a mouse driver present), a silent
// speaker, no port claimed, no script, a fresh heap of the default size, the surface before
// initgraph, and the toolkit and the pointer at their start values. Each module's own reset
// does its part; a fixture adds only what its tests need on top.
#pragma once

#include <gtest/gtest.h>

#include "bgi/graphics.h"
#include "bgi/surface.h"
#include "dos/keyboard.h"
#include "dos/memory.h"
#include "dos/mouse.h"
#include "machine/clock.h"
#include "machine/ports.h"
#include "machine/speaker.h"
#include "pointer/pointer.h"
#include "runtime/script.h"
#include "runtime/session.h"
#include "xview/xview.h"

namespace session_test {

inline void reset_session() {
  clock_init(true);
  session_poll_reset();
  kbd_reset();
  mouse_reset_state();
  speaker_reset();
  port_reset();
  script_reset();
  mem_init(mem_default_budget);
  gfx_reset();
  xv_reset();
  ptr_reset();
}

}  // namespace session_test

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override { session_test::reset_session(); }
  void TearDown() override { session_test::reset_session(); }
};
