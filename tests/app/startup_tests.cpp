// The title screen (STOP, which ends the process, is run end to end in tests/e2e).
#include <gtest/gtest.h>

#include <string>

#include "generator/generator.h"
#include "app/startup.h"
#include "dos/console.h"
#include "machine/clock.h"

namespace {

class Banner : public ::testing::Test {
 protected:
  void SetUp() override {
    console_init(false);   // a window: keeps the title off the test's output
    clock_init(true);
    gen_reset();
  }
  void TearDown() override {
    console_init(true);
  }
  static ConsoleCell at(int column, int row) {   // 1-based, as on the text screen
    return console_cells()[(row - 1) * console_columns + column - 1];
  }
};

TEST_F(Banner, TitleInABlueBoxOnABlackScreenForThreeSeconds) {
  // Given a screen full of old text
  for (int i = 0; i < 100; ++i) cputs("old text ");
  const uint32_t t0 = clock_ms();
  // When the title screen is shown
  show_banner();
  // Then it stays 3 s, the box (columns 11-70, rows 5-18) is blue, the rest is black and
  // empty, and the title starts at column 11 + 21, row 5 + 5 in yellow on blue.
  EXPECT_EQ(clock_ms() - t0, 3000u);
  const std::string title = gen.title;
  for (int row = 1; row <= console_rows; ++row) {
    for (int column = 1; column <= console_columns; ++column) {
      const bool in_box = column >= 11 && column <= 70 && row >= 5 && row <= 18;
      const int i = column - 32;
      const bool in_title = row == 10 && i >= 0 && i < static_cast<int>(title.size());
      const ConsoleCell c = at(column, row);
      EXPECT_EQ(c.attr >> 4, in_box ? 1 : 0) << column << "," << row;
      EXPECT_EQ(c.ch, in_title ? title[static_cast<size_t>(i)] : ' ') << column << "," << row;
      if (in_title) {
        EXPECT_EQ(c.attr & 15, 14) << column;
      }
    }
  }
  int column = 0, row = 0, type = 0;
  console_cursor(&column, &row, &type);
  EXPECT_EQ(type, _NOCURSOR);
}

}  // namespace
