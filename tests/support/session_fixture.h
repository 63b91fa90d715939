// The session as every test that drives it starts: a virtual clock at 0, the input poll's hooks
// set but a poll never idle, empty keyboard and mouse queues (a mouse driver present), a silent
// speaker, no port claimed, no script, the settings at their defaults, a fresh heap of the
// default size, the surface before initgraph, and the toolkit and the pointer at their start
// values (resets.h). Each module's own reset does its part; a fixture adds only what its tests
// need on top.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/resets.h"

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override { session_test::reset_session(); }
  void TearDown() override { session_test::reset_session(); }
};

// The same with the program's own modules at their start as well (resets.h), before the test
// and after it: what one test leaves in them never reaches the next in the same process.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { program_test::reset_program(); }
  void TearDown() override { program_test::reset_program(); }
};
