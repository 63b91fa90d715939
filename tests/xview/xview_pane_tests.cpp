// Text panes: the ring, paging at the height limit, the scroll bar's thumb, scrolling by the
// arrows and the track, past both ends and across the ring's wrap.
#include <string>
#include <vector>

#include "tests/support/xview_desk_support.h"

namespace {

using xview_desk::Desk;

// A pane of a fixed size, height 99 unless a test makes another, in an open window.
class Panes : public Desk {
 protected:
  void make(int height, int16_t ring_last_index = 1000) {
    xv_pane_size = ring_last_index;
    win = window(50, 50, 260, height + 40, "Messages");
    pane = xv_create(XV_PANE);
    pane->fill_width = 0;
    pane->fill_height = 0;
    pane->width = 200;
    pane->height = static_cast<int16_t>(height);
    xv_open(win);
  }

  static std::string lines(int from, int count) {
    std::string text;
    for (int i = from; i < from + count; ++i) text += "L" + std::to_string(i % 10) + "\r\n";
    return text;
  }

  // Screen column through the middle of the thumb and the rows of the pane's top and bottom.
  int thumb_column() const { return 50 + xv_client_left + pane->x + pane->text_width + 8; }
  int pane_top() const { return 50 + xv_client_top + pane->y; }

  // The thumb as drawn: the rows of column thumb_column() between the arrows that are not the
  // track's pressed colour, as (first row, row count) relative to the pane's top.
  std::pair<int, int> drawn_thumb() const {
    int first = -1, count = 0;
    for (int r = 10; r <= pane->height - 10; ++r) {
      if (xview_test::pixel(thumb_column(), pane_top() + r) == xv_pressed_colour) continue;
      if (first < 0) first = r;
      ++count;
    }
    return {first, count};
  }

  // A press on the scroll bar column at a row of the pane.
  void press_bar(int rel_y) { xv_pane_scroll(pane, pane->width - 5, rel_y); }

  View* win = nullptr;
  View* pane = nullptr;
};

TEST_F(Panes, ANewPaneShowsAnEmptyPageAndAThumbFillingTheTrack) {
  make(99);
  EXPECT_EQ(pane->cur_x, 3);
  EXPECT_EQ(pane->cur_y, 0);
  EXPECT_EQ(pane->text_width, 187);
  const auto [first, count] = drawn_thumb();
  EXPECT_EQ(first, 10);
  EXPECT_EQ(count, pane->height - 20 + 1);
}

struct PageCase {
  int height;
  int lines_per_page;
};

class Paging : public Panes, public ::testing::WithParamInterface<PageCase> {};

// A line needs 12 pixels below its top: with height 99 the lines at 0, 8, ..., 80 fit and the
// one that would start at 88 begins a new page.
TEST_P(Paging, TheLineThatWouldPassTheBottomStartsANewPage) {
  const PageCase& p = GetParam();
  make(p.height);
  xv_print(pane, lines(0, p.lines_per_page).c_str());
  EXPECT_EQ(pane->top_pos, 0) << "a full page is still the first page";
  EXPECT_EQ(pane->cur_y, 8 * p.lines_per_page);
  xv_print(pane, "X");
  EXPECT_EQ(pane->top_pos, 4 * p.lines_per_page) << "the new page starts at X";
  EXPECT_EQ(pane->cur_y, 0);
}

INSTANTIATE_TEST_SUITE_P(Panes, Paging,
                         ::testing::Values(PageCase{99, 11}, PageCase{100, 12}, PageCase{20, 2},
                                           PageCase{30, 3}));

TEST_F(Panes, ALongTextInOneCallLeavesItsLastPageOnDisplay) {
  make(99);
  xv_print(pane, lines(0, 30).c_str());  // pages of 11, 11 and 8 lines
  EXPECT_EQ(pane->top_pos, 4 * 22);
  EXPECT_EQ(pane->draw_pos, pane->write_pos);
  EXPECT_EQ(pane->cur_y, 8 * 8);
}

TEST_F(Panes, ARepaintStopsAfterOnePageAndTheNextOutputSkipsTheRest) {
  make(99);
  xv_print(pane, lines(0, 30).c_str());
  press_bar(10);  // the top of the track: jump to the start
  EXPECT_EQ(pane->top_pos, 0);
  EXPECT_EQ(pane->draw_pos, 4 * 11) << "stopped on the first line of the second page";
  xv_print(pane, "Z");
  EXPECT_EQ(pane->top_pos, 4 * 30) << "Z starts a page; the unrendered lines are skipped";
  EXPECT_EQ(pane->draw_pos, pane->write_pos);
}

TEST_F(Panes, LineFeedAndCarriageReturnAreIndependent) {
  make(99);
  xv_print(pane, "ab\ncd");
  EXPECT_EQ(pane->cur_y, 8);
  const int after_lone_line_feed = pane->cur_x;
  xv_print(pane, "\r");
  EXPECT_EQ(pane->cur_x, 3);
  EXPECT_EQ(pane->cur_y, 8);
  EXPECT_GT(after_lone_line_feed, 3 + 8) << "a lone line feed keeps the column";
}

TEST_F(Panes, ALineWiderThanTheTextAreaWrapsBeforeTheEdge) {
  make(99);
  xv_print(pane, std::string(80, 'W').c_str());
  EXPECT_GT(pane->cur_y, 0);
  EXPECT_LE(pane->cur_x, pane->text_width);
}

struct ThumbCase {
  const char* what;
  int printed_lines;
  int scroll_to_row;  // press on the track there first, or 0 for none
};

class Thumb : public Panes, public ::testing::WithParamInterface<ThumbCase> {};

// Thumb length = shown / stored x track, its top = before / stored x track, truncated.
TEST_P(Thumb, TheThumbShowsThePagesShareAndPlace) {
  const ThumbCase& t = GetParam();
  make(99);
  xv_print(pane, lines(0, t.printed_lines).c_str());
  if (t.scroll_to_row) press_bar(t.scroll_to_row);
  const int track = pane->height - 20;
  const int total = 4 * t.printed_lines;
  const int shown = pane->draw_pos - pane->top_pos;
  const int length = shown * track / total;
  const int top = 10 + pane->top_pos * track / total;
  const auto [first, count] = drawn_thumb();
  EXPECT_EQ(first, top) << t.what;
  EXPECT_EQ(count, length + 1) << t.what;
}

INSTANTIATE_TEST_SUITE_P(Panes, Thumb,
                         ::testing::Values(ThumbCase{"everything on one page", 5, 0},
                                           ThumbCase{"last page of three", 30, 0},
                                           ThumbCase{"first page of three", 30, 10},
                                           ThumbCase{"middle of the text", 30, 50}));

TEST_F(Panes, AFullRingDropsItsOldestCharacter) {
  make(99, 10);
  xv_print(pane, "0123456789");
  EXPECT_EQ(pane->oldest_pos, 0);
  EXPECT_EQ(pane->write_pos, 10);
  xv_print(pane, "A");
  EXPECT_EQ(pane->oldest_pos, 1);
  EXPECT_EQ(pane->write_pos, 0) << "one slot behind the oldest";
  EXPECT_EQ(pane->ring[10], 'A');
}

TEST_F(Panes, AThousandCharactersFillTheDefaultRing) {
  make(99);
  const std::string hundred(100, 'x');
  for (int i = 0; i < 10; ++i) xv_print(pane, hundred.c_str());
  EXPECT_EQ(pane->oldest_pos, 0);
  EXPECT_EQ(pane->write_pos, 1000);
  xv_print(pane, "y");
  EXPECT_EQ(pane->oldest_pos, 1);
  EXPECT_EQ(pane->write_pos, 0);
}

TEST_F(Panes, APageWhoseFirstCharacterIsDroppedStartsOneLater) {
  make(99, 10);
  xv_print(pane, "0123456789");
  ASSERT_EQ(pane->top_pos, 0);
  xv_print(pane, "A");
  EXPECT_EQ(pane->top_pos, 1);
}

// Presses on the arrows, in order, with the page start after each. The text is
// "a\r\nb\r\nc": lines start at 0, 3 and 6.
struct ScrollCase {
  const char* what;
  std::vector<char> presses;  // u up arrow, d down arrow
  std::vector<int> tops;
};

class Scrolling : public Panes, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(Scrolling, TheArrowsStepALineAndStopAtBothEnds) {
  const ScrollCase& s = GetParam();
  make(99);
  xv_print(pane, "a\r\nb\r\nc");
  for (size_t i = 0; i < s.presses.size(); ++i) {
    press_bar(s.presses[i] == 'u' ? 5 : pane->height - 5);
    EXPECT_EQ(pane->top_pos, s.tops[i]) << s.what << ", press " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Panes, Scrolling,
    ::testing::Values(ScrollCase{"up on the first line stays", {'u', 'u'}, {0, 0}},
                      ScrollCase{"down line by line", {'d', 'd'}, {3, 6}},
                      // No line feed on the page: the start moves to the end of what it showed,
                      // and with nothing after it the page is empty; down again stays there.
                      ScrollCase{"down past the end", {'d', 'd', 'd', 'd'}, {3, 6, 7, 7}},
                      // From the empty page the line before the top line is b's.
                      ScrollCase{"back up from the end", {'d', 'd', 'd', 'u', 'u', 'u'},
                                 {3, 6, 7, 3, 0, 0}}));

TEST_F(Panes, ScrollingPastTheEndShowsAnEmptyPage) {
  make(99);
  xv_print(pane, "a\r\nb\r\nc");
  for (int i = 0; i < 3; ++i) press_bar(pane->height - 5);
  EXPECT_EQ(pane->top_pos, pane->write_pos);
  EXPECT_EQ(pane->cur_y, 0);
  EXPECT_EQ(drawn_thumb().second, 0) << "a page showing nothing has no thumb";
}

TEST_F(Panes, UpFromIndexZeroStepsBackThroughTheLastIndex) {
  make(99, 10);
  xv_print(pane, "0123456789");
  xv_print(pane, "\nAB");  // stored: indices 3..10 then 0, 1: "3456789\nAB"
  ASSERT_EQ(pane->oldest_pos, 3);
  press_bar(pane->height - 5);
  ASSERT_EQ(pane->top_pos, 0) << "the line after the line feed at index 10";
  press_bar(5);
  EXPECT_EQ(pane->top_pos, 3);
}

TEST_F(Panes, AJumpOnTheTrackGoesToTheStartOfTheLineThere) {
  make(99);
  xv_print(pane, lines(0, 30).c_str());
  // Row 50 of the track is character 120 x 40 / 79 = 60, the first of line 15.
  press_bar(50);
  EXPECT_EQ(pane->top_pos, 60);
  // Row 49 is character 59, the line feed that ends line 14: the page starts at line 14.
  press_bar(49);
  EXPECT_EQ(pane->top_pos, 56);
  press_bar(11);  // just below the top of the track: still in line 0
  EXPECT_EQ(pane->top_pos, 0);
}

TEST_F(Panes, APressOnTheTextChangesNothing) {
  make(99);
  xv_print(pane, lines(0, 30).c_str());
  const uint16_t top = pane->top_pos, draw = pane->draw_pos;
  const std::vector<uint8_t> before = xview_test::screen_copy();
  xv_pane_scroll(pane, pane->width - 11, 50);  // the last column of the text
  EXPECT_EQ(pane->top_pos, top);
  EXPECT_EQ(pane->draw_pos, draw);
  EXPECT_EQ(xview_test::screen_copy(), before);
}

TEST_F(Panes, PrintingToAClosedWindowOpensItFirst) {
  make(99);
  View* other = window(300, 200, 200, 150, "Other");
  xv_open(other);
  xv_print(pane, "hello");
  EXPECT_EQ(xv_top_window, win);
  EXPECT_EQ(pane->write_pos, 5);
  xv_close(win);
  xv_print(pane, " again");
  EXPECT_EQ(win->is_open, 1);
  EXPECT_EQ(pane->top_pos, 0) << "the opening repainted the stored page";
  EXPECT_EQ(pane->write_pos, 11);
  EXPECT_EQ(pane->draw_pos, 11);
}

TEST_F(Panes, WhenTheWindowCannotComeUpTheTextIsDropped) {
  make(99);
  View* cover = window(40, 40, 300, 200, "Cover");
  xv_open(cover);
  void* filler = mem_alloc(xv_largest_free() - 200);
  ASSERT_NE(filler, nullptr);
  const uint64_t beeps = speaker_sound_calls();
  xv_print(pane, "lost");
  EXPECT_EQ(pane->write_pos, 0);
  EXPECT_EQ(xv_pane_page_limit, -1);
  EXPECT_EQ(speaker_sound_calls(), beeps + 1);
  EXPECT_EQ(xv_top_window, cover);
  mem_free(filler);
}

struct RingCase {
  const char* what;
  uint16_t a, b;
  int16_t last;
  uint16_t next, prev, sum;  // xv_ring_next (a), xv_ring_prev (a), xv_ring_distance (a, b)
};

class RingIndex : public ::testing::TestWithParam<RingCase> {};

TEST_P(RingIndex, StepsWrapAtBothEndsAndDistancesCountForward) {
  const RingCase& r = GetParam();
  uint16_t n = r.a, p = r.a;
  xv_ring_next(&n, r.last);
  xv_ring_prev(&p, r.last);
  EXPECT_EQ(n, r.next) << r.what;
  EXPECT_EQ(p, r.prev) << r.what;
  EXPECT_EQ(xv_ring_distance(r.a, r.b, r.last), r.sum) << r.what;
}

INSTANTIATE_TEST_SUITE_P(
    Panes, RingIndex,
    ::testing::Values(
        RingCase{"middle", 5, 3, 10, 6, 4, 8},
        RingCase{"last index wraps to 0", 10, 1, 10, 0, 9, 0},
        RingCase{"0 steps back to the last index", 0, 0, 10, 1, 10, 0},
        RingCase{"forward distance round the end", 2, static_cast<uint16_t>(-8), 10, 3, 1, 5},
        RingCase{"same index: distance 0", 7, static_cast<uint16_t>(-7), 10, 8, 6, 0},
        RingCase{"default ring: 999 to 3", 3, static_cast<uint16_t>(-999), 1000, 4, 2, 5},
        RingCase{"k steps on round the end", 998, 5, 1000, 999, 997, 2}));

}  // namespace
