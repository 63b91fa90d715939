#include <gtest/gtest.h>

#include <string>

#include "dos/console.h"

namespace {
class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    console_init(false);   // a window: no standard output unless a test asks
  }
  void TearDown() override {
    console_init(true);
  }
  static ConsoleCell at(int column, int row) { return console_cells()[(row - 1) * console_columns + column - 1]; }
  static std::string row_text(int row, int from, int to) {
    std::string s;
    for (int c = from; c <= to; ++c) s += static_cast<char>(at(c, row).ch);
    return s;
  }
};

// The title screen: a blue window in the middle of a black screen, yellow text in it.
TEST_F(Console, TitleScreenPaintsItsWindowAndText) {
  window(1, 1, 80, 25);
  textbackground(0);
  clrscr();
  window(11, 5, 70, 18);
  _setcursortype(_NOCURSOR);
  textbackground(1);
  textcolor(14);
  clrscr();
  gotoxy(22, 6);
  cputs("Sonoprobe 1.41");
  EXPECT_EQ(row_text(10, 32, 45), "Sonoprobe 1.41");
  EXPECT_EQ(at(32, 10).attr, 0x1E);
  EXPECT_EQ(at(11, 5).attr, 0x1E) << "inside the window: blue, cleared with the text colour set";
  EXPECT_EQ(at(70, 18).attr, 0x1E);
  EXPECT_EQ(at(10, 5).attr, 0x07) << "outside: black";
  EXPECT_EQ(at(71, 18).attr, 0x07);
  EXPECT_EQ(at(11, 19).attr, 0x07);
  int column = 0, row = 0, type = 0;
  console_cursor(&column, &row, &type);
  EXPECT_EQ(column, 45);
  EXPECT_EQ(row, 9);
  EXPECT_EQ(type, _NOCURSOR);
}

TEST_F(Console, TextWrapsAtTheWindowEdgeAndScrollsInside) {
  window(1, 1, 5, 2);
  cputs("abcdefgh");
  EXPECT_EQ(row_text(1, 1, 5), "abcde");
  EXPECT_EQ(row_text(2, 1, 3), "fgh");
  cputs("ijklm");   // runs past the bottom: the window scrolls up one row
  EXPECT_EQ(row_text(1, 1, 5), "fghij");
  EXPECT_EQ(row_text(2, 1, 5), "klm  ");
  EXPECT_EQ(at(6, 1).ch, ' ') << "nothing outside the window";
}

TEST_F(Console, CarriageReturnAndLineFeedMoveTheCursor) {
  cputs("ab\ncd\r\nef");
  EXPECT_EQ(row_text(1, 1, 2), "ab");
  EXPECT_EQ(row_text(2, 3, 4), "cd") << "a line feed alone keeps the column";
  EXPECT_EQ(row_text(3, 1, 2), "ef");
}

TEST_F(Console, BadWindowsAndPositionsAreIgnored) {
  window(10, 10, 20, 20);
  struct Case { int l, t, r, b; };
  for (const Case& c : {Case{0, 1, 80, 25}, Case{1, 1, 81, 25}, Case{30, 1, 20, 25}, Case{1, 26, 80, 26}})
    window(c.l, c.t, c.r, c.b);
  gotoxy(12, 1);   // past the window's right edge
  gotoxy(0, 3);
  cputs("x");
  EXPECT_EQ(at(10, 10).ch, 'x');
}

TEST_F(Console, CprintfFormatsAndCountsChanges) {
  uint64_t before = console_change_count();
  EXPECT_EQ(cprintf("%d Hz %.1f", 440, 440.0), 12);
  EXPECT_EQ(row_text(1, 1, 12), "440 Hz 440.0");
  EXPECT_GT(console_change_count(), before);
}

TEST_F(Console, CputsReturnsTheLastCharacter) {
  EXPECT_EQ(cputs("xyz"), 'z');
  EXPECT_EQ(cputs(""), 0);
}

TEST_F(Console, ColoursKeepBlinkAndLimitTheBackground) {
  textcolor(14 + 128);
  textbackground(9);   // only 0-7 fit the background
  cputs("a");
  EXPECT_EQ(at(1, 1).attr, 0x80 | 0x10 | 14);
}

TEST_F(Console, HeadlessTextGoesToStandardOutputLineByLine) {
  console_init(true);
  testing::internal::CaptureStdout();
  window(11, 5, 70, 18);
  clrscr();
  gotoxy(22, 6);
  cputs("Sonoprobe 1.41");
  clrscr();
  gotoxy(22, 6);
  cprintf("%s", "Sonoprobe 1.41");
  gotoxy(1, 7);
  cputs("a\r\nb");
  console_end_output();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Sonoprobe 1.41\nSonoprobe 1.41\na\nb\n");
}

TEST_F(Console, InAWindowNothingGoesToStandardOutput) {
  testing::internal::CaptureStdout();
  cputs("quiet");
  console_end_output();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
}  // namespace
