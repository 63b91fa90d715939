// Pop-up lists: placement on the screen, which item the pointer is over, choosing, the kept
// highlight, cascading into further lists and cancelling, and a pop-up refused for memory.
#include <string>
#include <vector>

#include "tests/support/xview_desk_support.h"

namespace {

using xview_desk::Desk;
using xview_desk::PointerState;

constexpr int left = 1, right = 2, middle = 4;

// Which list's action ran, with the value it saw.
struct Chosen {
  View* list = nullptr;
  int value = 0;
  int calls = 0;
};
Chosen chosen;

void record(View* list) {
  chosen.list = list;
  chosen.value = list->value;
  ++chosen.calls;
}

class Lists : public Desk {
 protected:
  void SetUp() override {
    Desk::SetUp();
    chosen = Chosen{};
  }

  View* list(const char* title, std::vector<const char*> items) {
    View* l = xv_create(XV_LIST);
    std::strncpy(l->name, title, sizeof l->name - 1);
    for (const char* item : items) xv_add_item(item);
    l->action = record;
    return l;
  }

  // Opens the list with the pointer at (x, y), then runs it over the states.
  void select(View* l, int x, int y, std::vector<PointerState> states) {
    states.insert(states.begin(), PointerState{x, y, 0});
    xview_desk::push_pointer(states);
    xv_list_select(l);
  }

  // A click with a button, as two states.
  static void click(std::vector<PointerState>& s, int x, int y, int buttons) {
    s.push_back({x, y, buttons});
    s.push_back({x, y, 0});
  }
};

// The pop-up opens at (100, 100). "Files" and items of 3 characters: w = 44, h = 8 x 3 + 16.
// Item i's band is rows 100 + 8 i + 7 to + 14.
struct ProbeCase {
  const char* what;
  int x, y;
  int want;  // item chosen by a left click after moving there; 0 = none (then cancelled)
};

class Probes : public Lists, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(Probes, TheItemUnderThePointerIsHighlightedAndALeftClickChoosesIt) {
  const ProbeCase& p = GetParam();
  View* l = list("Files", {"one", "two", "six"});
  std::vector<PointerState> s{{p.x, p.y, 0}};
  click(s, p.x, p.y, left);
  if (p.want == 0) click(s, p.x, p.y, middle);
  select(l, 100, 100, s);
  EXPECT_EQ(l->value, p.want) << p.what;
  EXPECT_EQ(chosen.calls, p.want ? 1 : 0) << p.what;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Probes,
    ::testing::Values(ProbeCase{"first row of item 1", 110, 115, 1},
                      ProbeCase{"last row of item 1", 110, 122, 1},
                      ProbeCase{"first row of item 2", 110, 123, 2},
                      ProbeCase{"item 3", 110, 133, 3},
                      ProbeCase{"one column inside the right edge", 143, 123, 2},
                      ProbeCase{"the left edge", 100, 123, 0},
                      ProbeCase{"the right edge", 144, 123, 0},
                      ProbeCase{"the title line", 110, 103, 0},
                      ProbeCase{"the separator", 110, 112, 0},
                      ProbeCase{"below the last item", 110, 139, 0}));

struct PlaceCase {
  const char* what;
  int at_x, at_y;
  const char* title;
  int items;       // taken from two-letter names, or one empty item when 0
  int probe_x, probe_y;  // where the last item must be
};

class Placement : public Lists, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(Placement, ThePopUpIsKeptOnTheScreen) {
  const PlaceCase& p = GetParam();
  static const char* const names[] = {"aa", "bb", "cc", "dd", "ee", "ff", "gg", "hh", "ii", "jj",
                                      "kk", "ll", "mm", "nn", "oo", "pp", "qq", "rr", "ss", "tt"};
  View* l = p.items ? list(p.title, std::vector<const char*>(names, names + p.items))
                    : list(p.title, {""});
  std::vector<PointerState> s{{p.probe_x, p.probe_y, 0}};
  click(s, p.probe_x, p.probe_y, left);
  select(l, p.at_x, p.at_y, s);
  EXPECT_EQ(l->value, p.items ? p.items : 1) << p.what;
}

// At (630, 470) "Files" with 3 items (44 x 40) moves to (595, 439): item 3 spans rows 470-477
// and columns 596-638. Twenty items make h 176, so at the bottom the pop-up starts on row 303
// and item 20 spans rows 470-477. An empty title and item give w 4, grown to 12: at (630, 100)
// the pop-up moves to x 627, so column 628 is inside it.
INSTANTIATE_TEST_SUITE_P(
    Lists, Placement,
    ::testing::Values(PlaceCase{"near the bottom-right corner", 630, 470, "Files", 3, 638, 477},
                      PlaceCase{"twenty items at the bottom", 10, 470, "Files", 20, 11, 470},
                      PlaceCase{"twenty items from the top", 10, 0, "Files", 20, 11, 174},
                      PlaceCase{"short texts grow to 12 wide", 630, 100, "", 0, 628, 115}));

TEST_F(Lists, ThePopUpIsTakenOffAndTheScreenIsAsBefore) {
  View* l = list("Files", {"one", "two"});
  const std::vector<uint8_t> before = xview_test::screen_copy();
  std::vector<PointerState> s;
  click(s, 110, 115, left);
  select(l, 100, 100, s);
  EXPECT_EQ(xview_test::screen_copy(), before);
  EXPECT_EQ(chosen.list, l);
  EXPECT_EQ(chosen.value, 1);
}

TEST_F(Lists, MovingOffTheItemsKeepsTheHighlight) {
  View* l = list("Files", {"one", "two", "six"});
  std::vector<PointerState> s;
  click(s, 110, 125, right);  // highlights two (right on it does nothing else)
  s.push_back({300, 300, 0});  // off the pop-up
  click(s, 300, 300, left);  // chooses wherever the pointer is
  select(l, 100, 100, s);
  EXPECT_EQ(chosen.value, 2);
}

TEST_F(Lists, AReopenedListShowsItsLastItemAndAClickAtOnceChoosesItAgain) {
  View* l = list("Files", {"one", "two", "six"});
  std::vector<PointerState> s;
  click(s, 110, 133, left);
  select(l, 100, 100, s);
  ASSERT_EQ(chosen.value, 3);
  s.clear();
  click(s, 400, 400, left);
  select(l, 400, 400, s);  // opens away from the items; the pointer is over none
  EXPECT_EQ(chosen.value, 3);
  EXPECT_EQ(chosen.calls, 2);
}

TEST_F(Lists, ALeftClickWithNothingHighlightedDoesNothingAndTheListStaysOpen) {
  View* l = list("Files", {"one", "two"});
  std::vector<PointerState> s;
  click(s, 300, 300, left);   // nothing highlighted yet
  s.push_back({110, 123, 0});  // then over two
  click(s, 110, 123, left);
  select(l, 100, 100, s);
  EXPECT_EQ(chosen.calls, 1);
  EXPECT_EQ(chosen.value, 2);
}

TEST_F(Lists, CancellingKeepsTheHighlightAndRunsNoAction) {
  View* l = list("Files", {"one", "two"});
  std::vector<PointerState> s;
  click(s, 110, 123, right);
  click(s, 110, 123, middle);
  select(l, 100, 100, s);
  EXPECT_EQ(chosen.calls, 0);
  EXPECT_EQ(l->value, 2);
  EXPECT_EQ(xv_list_root, nullptr);
}

TEST_F(Lists, LeftAndRightTogetherCancel) {
  View* l = list("Files", {"one", "two"});
  std::vector<PointerState> s;
  click(s, 110, 115, left | right);
  select(l, 100, 100, s);
  EXPECT_EQ(chosen.calls, 0);
}

TEST_F(Lists, AViewThatIsNotAListIsIgnored) {
  View* w = window(10, 10, 100, 100, "W");
  mouse_host_state(50, 50, 1);  // would stall the opening wait if the call went on
  xv_list_select(w);
  EXPECT_TRUE(mouse_state_pending());
  EXPECT_EQ(xv_list_root, nullptr);
}

TEST_F(Lists, TheCallersViewportIsRestored) {
  View* l = list("Files", {"one"});
  setviewport(10, 20, 200, 300, 1);
  std::vector<PointerState> s;
  click(s, 110, 115, left);
  select(l, 100, 100, s);
  viewporttype vp;
  getviewsettings(&vp);
  EXPECT_EQ(vp.left, 10);
  EXPECT_EQ(vp.top, 20);
  EXPECT_EQ(vp.right, 200);
  EXPECT_EQ(vp.bottom, 300);
}

// ---- Cascades ----------------------------------------------------------------------------

class Cascade : public Lists {
 protected:
  void SetUp() override {
    Lists::SetUp();
    inner = list("More", {"deep", "deeper"});
    outer = list("Files", {"one", "two"});
    outer->sublists[1] = inner;  // "two" leads further
  }
  View* inner = nullptr;
  View* outer = nullptr;
};

// The outer pop-up at (100, 100) is 8 x 5 + 4 + 16 = 60 wide; "two" spans rows 123-130. A
// right click there opens "More" at the pointer, (120, 125): its items span rows 140-147 and
// 148-155.
TEST_F(Cascade, AChoiceInAFurtherListClosesEveryPopUpAndRunsThatListsAction) {
  const std::vector<uint8_t> before = xview_test::screen_copy();
  std::vector<PointerState> s;
  click(s, 120, 125, right);
  s.push_back({130, 150, 0});
  click(s, 130, 150, left);
  select(outer, 100, 100, s);
  EXPECT_EQ(chosen.list, inner);
  EXPECT_EQ(chosen.value, 2);
  EXPECT_EQ(chosen.calls, 1);
  EXPECT_EQ(outer->value, 2);
  EXPECT_EQ(xv_list_root, nullptr);
  EXPECT_EQ(xview_test::screen_copy(), before);
}

TEST_F(Cascade, CancellingAFurtherListClosesItAloneAndTheParentGoesOn) {
  const std::vector<uint8_t> before = xview_test::screen_copy();
  std::vector<PointerState> s;
  click(s, 120, 125, right);
  s.push_back({130, 142, 0});  // highlights deep
  click(s, 130, 142, middle);  // cancels More
  s.push_back({110, 116, 0});  // back in Files, over one
  click(s, 110, 116, left);
  select(outer, 100, 100, s);
  EXPECT_EQ(chosen.list, outer);
  EXPECT_EQ(chosen.value, 1);
  EXPECT_EQ(inner->value, 1);
  EXPECT_EQ(xview_test::screen_copy(), before);
}

TEST_F(Cascade, RightOnAnItemWithoutAFurtherListDoesNothing) {
  std::vector<PointerState> s;
  click(s, 110, 116, right);  // "one" has no further list
  click(s, 110, 116, left);
  select(outer, 100, 100, s);
  EXPECT_EQ(chosen.list, outer);
  EXPECT_EQ(chosen.value, 1);
}

// ---- Memory ------------------------------------------------------------------------------

TEST_F(Lists, WithoutRoomForWhatItCoversThePopUpBeepsAndShowsNothing) {
  View* l = list("Files", {"one", "two"});
  l->value = 1;
  void* filler = mem_alloc(xv_largest_free() - 100);
  ASSERT_NE(filler, nullptr);
  const std::vector<uint8_t> before = xview_test::screen_copy();
  const uint64_t beeps = speaker_sound_calls();
  select(l, 100, 100, {});
  EXPECT_EQ(speaker_sound_calls(), beeps + 1);
  EXPECT_EQ(chosen.calls, 0);
  EXPECT_EQ(l->value, 1);
  EXPECT_EQ(xv_list_root, nullptr) << "the next selection starts afresh";
  EXPECT_EQ(xview_test::screen_copy(), before);
  mem_free(filler);
}

TEST_F(Cascade, AFurtherListWithoutRoomLeavesItsParentOpen) {
  // Room for Files' block but not for More's as well.
  const uint32_t outer_block = xv_block_size(100, 100, 160, 132);
  void* filler = mem_alloc(xv_largest_free() - outer_block - 64);
  ASSERT_NE(filler, nullptr);
  const uint64_t beeps = speaker_sound_calls();
  std::vector<PointerState> s;
  click(s, 120, 125, right);  // More is refused
  s.push_back({121, 125, 0});  // ends Files' wait for the release
  click(s, 121, 125, left);   // Files is still up: two is chosen
  select(outer, 100, 100, s);
  EXPECT_EQ(speaker_sound_calls(), beeps + 1);
  EXPECT_EQ(chosen.list, outer);
  EXPECT_EQ(chosen.value, 2);
  mem_free(filler);
}

}  // namespace
