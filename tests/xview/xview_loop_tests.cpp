// The event loop: event codes, the hook, hit-testing, the press behaviour of each kind, the
// numeric field's conversion and range loop, choice picking, and moving, resizing and closing
// windows from the pointer, with the screen checked against a fresh rendering.
#include <string>
#include <vector>

#include "tests/support/xview_desk_support.h"

namespace {

using xview_desk::Desk;
using xview_desk::PointerState;
using xview_desk::reference_difference;
using xview_desk::ring;

constexpr int left = 1, right = 2, middle = 4;

// Handler calls in the order they came: "action:Go", "event:Go", "hook".
std::vector<std::string> calls;

void note_action(View* v) { calls.push_back(std::string("action:") + v->name); }
void note_event(View* v) { calls.push_back(std::string("event:") + v->name); }

int count(const std::string& what) {
  int n = 0;
  for (const std::string& c : calls) n += c == what;
  return n;
}

// Main (20, 20)-(320, 270) in front of Back (300, 150)-(550, 350). In Main's client area, which
// starts at (25, 42): the button Go, an integer field Num, a choice Mode (items lo, mid, hi),
// a canvas and a pane. Back holds a button Hit that Main does not cover.
class Loop : public Desk {
 protected:
  void SetUp() override {
    Desk::SetUp();
    calls.clear();
    back = window(300, 150, 250, 200, "Back");
    hit = watched(control(XV_BUTTON, 100, 20, "Hit"));
    back->on_event = note_event;
    main = window(20, 20, 300, 250, "Main");
    go = watched(control(XV_BUTTON, 10, 10, "Go"));
    num = watched(control(XV_TEXT, 10, 40, "Num"));
    num->value_type = 2;
    num->field_width = 8;
    num->int_value = 7;
    num->min_value = 1;
    num->max_value = 100;
    mode = watched(control(XV_CHOICE, 10, 70, "Mode"));
    xv_add_item("lo");
    xv_add_item("mid");
    xv_add_item("hi");
    canvas = watched(control(XV_CANVAS, 150, 10, "Canvas"));
    canvas->fill_width = canvas->fill_height = 0;
    canvas->width = 100;
    canvas->height = 60;
    pane = watched(control(XV_PANE, 150, 100, "Pane"));
    pane->fill_width = pane->fill_height = 0;
    pane->width = 120;
    pane->height = 99;
    main->on_event = note_event;
    xv_open(back);
  }

  static View* watched(View* v) {
    v->on_event = note_event;
    if (v->kind != XV_CANVAS) v->action = note_action;
    return v;
  }

  // A left click at a point of a window's client area.
  static void click(std::vector<PointerState>& s, const View* win, int cx, int cy, int b = left) {
    s.push_back({screen_x(win, cx), screen_y(win, cy), b});
    s.push_back({screen_x(win, cx), screen_y(win, cy), 0});
  }

  View* main = nullptr;
  View* go = nullptr;
  View* num = nullptr;
  View* mode = nullptr;
  View* canvas = nullptr;
  View* pane = nullptr;
  View* back = nullptr;
  View* hit = nullptr;
};

TEST_F(Loop, EventCodesForKeysMovesAndButtonChanges) {
  xview_desk::push_keys("a");
  xview_desk::push_extended(0x3B);  // F1
  xview_desk::push_extended(0x48);  // Up
  // Over the desktop, so that only the hook sees them.
  run_loop(main, {{400, 400, 0}, {410, 400, 0}, {410, 400, 1}, {420, 400, 1}, {420, 400, 0},
                  {420, 400, 2}, {420, 400, 0}, {420, 400, 3}, {420, 400, 2}, {420, 400, 1},
                  {420, 400, 0}, {420, 400, 4}, {420, 400, 0}});
  const std::vector<int> want{97,   2059, 2072, 256,  1001, 257,  1010, 1002, 1020,
                              1003, 1032, 1021, 1010, 1004, 1040, 256};
  EXPECT_EQ(hook_events, want);
}

TEST_F(Loop, ALeftPressOnACoveredWindowRaisesItAndPressesItsControlInTheSameCycle) {
  std::vector<PointerState> s;
  click(s, back, 105, 25);
  run_loop(main, s);
  EXPECT_EQ(count("action:Hit"), 1);
  EXPECT_EQ(count("event:Hit"), 1) << "the press; the button's wait took the release";
  int presses = 0;
  for (int e : hook_events) presses += e == 1001;
  EXPECT_EQ(presses, 1) << "the hook is not called again after the raise";
}

TEST_F(Loop, AfterTheRaiseTheScreenEqualsTheWindowsDrawnInTheNewOrder) {
  std::vector<PointerState> s;
  click(s, back, 105, 25);
  loop_hook = [this] {
    if (xv_event == XV_EVENT_MOVE && ptr_x == xview_desk::park_x) {
      EXPECT_EQ(ring(), (std::vector<View*>{back, main}));
      EXPECT_EQ(reference_difference(), "");
    }
  };
  run_loop(main, s);
}

TEST_F(Loop, ReleasingAPressedButtonOutsideItStillRunsItsAction) {
  run_loop(main, {{screen_x(main, 15), screen_y(main, 15), left}, {600, 420, 0}});
  EXPECT_EQ(count("action:Go"), 1);
}

TEST_F(Loop, AKeyOverAControlReachesTheHookFirstThenTheControl) {
  loop_hook = [] {
    if (xv_event == 'k') calls.push_back("hook");
  };
  xview_desk::push_keys("k");
  run_loop(main, {{screen_x(main, 15), screen_y(main, 15), 0}});  // the pointer rests on Go
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "hook");
  EXPECT_EQ(calls[1], "event:Go");
}

TEST_F(Loop, AMiddlePressOverAClosableWindowClosesItAfterTheRelease) {
  static bool closed_while_pressed = false;
  back->action = [](View*) { closed_while_pressed = ptr_buttons != 0; };
  std::vector<PointerState> s;
  click(s, back, 200, 150, middle);  // empty client area of Back (raised first)
  run_loop(main, s);
  EXPECT_EQ(back->is_open, 0);
  EXPECT_FALSE(closed_while_pressed);
}

TEST_F(Loop, AMiddlePressOverAControlOnlyReachesItsOnEvent) {
  std::vector<PointerState> s;
  click(s, main, 15, 15, middle);
  run_loop(main, s);
  EXPECT_EQ(count("action:Go"), 0);
  EXPECT_EQ(count("event:Go"), 2);
}

TEST_F(Loop, ANotClosableWindowStaysOpenOnAMiddlePress) {
  main->closable = 0;
  static int still_open = 0;
  loop_hook = [this] {
    if (xv_event == XV_EVENT_MOVE && ptr_x == xview_desk::park_x) still_open = main->is_open;
  };
  std::vector<PointerState> s;
  click(s, main, 250, 200, middle);
  run_loop(main, s);
  EXPECT_EQ(still_open, 1);
}

TEST_F(Loop, TheNewestOfTwoOverlappingControlsIsHit) {
  View* over = xv_create(XV_BUTTON);  // made last: first in Main's child list
  std::strcpy(over->name, "Over");
  over->x = 12;
  over->y = 12;
  over->action = note_action;
  std::vector<PointerState> s;
  click(s, main, 20, 15);
  run_loop(main, s);
  EXPECT_EQ(count("action:Over"), 1);
  EXPECT_EQ(count("action:Go"), 0);
}

TEST_F(Loop, APressOnACanvasRunsNoActionButItsOnEvent) {
  std::vector<PointerState> s;
  click(s, main, 170, 30);
  run_loop(main, s);
  EXPECT_EQ(count("event:Canvas"), 2);
  for (const std::string& c : calls) EXPECT_NE(c, "action:Canvas");
}

TEST_F(Loop, APressOnThePaneScrollsOrNotAndAlwaysRunsItsAction) {
  static View* pane_view = nullptr;
  pane_view = pane;
  loop_hook = [] {
    if (xv_event == XV_EVENT_MOVE && ptr_x == 301 && ptr_y == 300)
      xv_print(pane_view, "a\r\nb\r\nc");
  };
  std::vector<PointerState> s{{300, 300, 0}, {301, 300, 0}};
  click(s, main, 150 + 110, 100 + 95);  // the down arrow
  click(s, main, 150 + 20, 100 + 50);   // the text
  run_loop(main, s);
  EXPECT_EQ(pane->top_pos, 3);
  EXPECT_EQ(count("action:Pane"), 2);
}

// ---- Integer field ------------------------------------------------------------------------

struct FieldCase {
  const char* what;
  int type;  // value_type
  int min, max;
  std::string keys;
  int want_int;
  double want_real;
  const char* want_text;
};

class Field : public Loop, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(Field, TheTextIsConvertedAndAnIntegerOutOfRangeReopensTheEditor) {
  const FieldCase& f = GetParam();
  num->value_type = static_cast<int16_t>(f.type);
  num->min_value = static_cast<int16_t>(f.min);
  num->max_value = static_cast<int16_t>(f.max);
  std::vector<PointerState> s;
  click(s, main, 50, 45);
  run_loop(main, s, f.keys);
  EXPECT_EQ(kbd_buffered(), 0) << f.what;
  EXPECT_EQ(num->int_value, f.want_int) << f.what;
  EXPECT_DOUBLE_EQ(num->real_value, f.want_real) << f.what;
  EXPECT_STREQ(num->text, f.want_text) << f.what;
  EXPECT_EQ(count("action:Num"), 1) << f.what;
}

// Backspace is "\b". A reopened editor is fresh again: the first character replaces the text;
// Backspace first shows where its cursor is (on the last character).
INSTANTIATE_TEST_SUITE_P(
    Loop, Field,
    ::testing::Values(
        FieldCase{"in range", 2, 1, 100, "42\r", 42, 42, "42"},
        FieldCase{"the limits themselves", 2, 1, 100, "100\r", 100, 100, "100"},
        FieldCase{"out of range reopens on the last character", 2, 1, 100, "250\r\b\r", 20, 20,
                  "20"},
        FieldCase{"one over the limit", 2, 1, 100, "101\r5\r", 5, 5, "5"},
        FieldCase{"a fraction is truncated", 2, 1, 100, "42.9\r", 42, 42.9, "42"},
        FieldCase{"negative, truncated toward zero", 2, -10, 10, "-5.7\r", -5, -5.7, "-5"},
        FieldCase{"letters read as 0, accepted", 2, 0, 100, "abc\r", 0, 0, "0"},
        FieldCase{"letters read as 0, refused", 2, 1, 100, "abc\r9\r", 9, 9, "9"},
        FieldCase{"an emptied field is refused too", 2, 1, 100, "\b\r8\r", 8, 8, "8"},
        FieldCase{"digits then letters", 2, 1, 100, "12ab\r", 12, 12, "12"},
        FieldCase{"an exponent", 2, 1, 100, "5e1\r", 50, 50, "50"},
        FieldCase{"a real field has no limits", 1, 1, 100, "1e3\r", 7, 1000, "1000"},
        FieldCase{"a lone e is not an exponent", 1, 1, 100, "2e\r", 7, 2, "2"},
        FieldCase{"a plain field keeps its text", 0, 1, 100, "hello\r", 7, 0, "hello"}));

// ---- Choices ------------------------------------------------------------------------------

struct PickCase {
  const char* what;
  int exclusive, value;
  int rel_x;  // from the choice's left edge: label 0-36, lo 37-57, mid 58-86, hi 87-107
  int want;
};

class Pick : public Loop, public ::testing::WithParamInterface<PickCase> {};

TEST_P(Pick, APressPicksTheItemUnderThePointer) {
  const PickCase& p = GetParam();
  mode->exclusive = static_cast<int16_t>(p.exclusive);
  mode->value = static_cast<int16_t>(p.value);
  std::vector<PointerState> s;
  click(s, main, 10 + p.rel_x, 75);
  run_loop(main, s);
  EXPECT_EQ(mode->value, p.want) << p.what;
  EXPECT_EQ(count("action:Mode"), 1) << p.what;
}

INSTANTIATE_TEST_SUITE_P(
    Loop, Pick,
    ::testing::Values(PickCase{"exclusive picks the item", 1, 1, 60, 2},
                      PickCase{"exclusive on the chosen item keeps it", 1, 2, 70, 2},
                      PickCase{"the first column of an item", 1, 0, 37, 1},
                      PickCase{"the last column of an item", 1, 0, 57, 1},
                      PickCase{"the last item", 1, 0, 107, 3},
                      PickCase{"the label changes nothing", 1, 2, 36, 2},
                      PickCase{"non-exclusive sets a bit", 0, 1, 90, 5},
                      PickCase{"non-exclusive clears a set bit", 0, 5, 40, 4}));

// ---- Moving and resizing ------------------------------------------------------------------

struct DragCase {
  const char* what;
  int from_x, from_y;  // relative to Main's corner
  int dx, dy;
  int want_x, want_y, want_w, want_h;
};

class Drag : public Loop, public ::testing::WithParamInterface<DragCase> {};

TEST_P(Drag, TheWindowFollowsThePointerAndTheScreenStaysExact) {
  const DragCase& d = GetParam();
  const int x = main->x + d.from_x, y = main->y + d.from_y;
  // The client record (here the canvas interior) keeps its place in the window.
  int client_dx = 0, client_dy = 0;
  loop_hook = [&] {
    if (xv_event == XV_EVENT_BUTTONS + 1) {
      client_dx = main->client.left - main->x;
      client_dy = main->client.top - main->y;
    }
    if (xv_event == XV_EVENT_MOVE && ptr_x == xview_desk::park_x) {
      EXPECT_EQ(reference_difference(), "");
      EXPECT_EQ(main->client.left - main->x, client_dx);
      EXPECT_EQ(main->client.top - main->y, client_dy);
    }
  };
  run_loop(main, {{x, y, left}, {x + d.dx / 2, y + d.dy / 2, left}, {x + d.dx, y + d.dy, left},
                  {x + d.dx, y + d.dy, 0}});
  EXPECT_EQ(main->x, d.want_x) << d.what;
  EXPECT_EQ(main->y, d.want_y) << d.what;
  EXPECT_EQ(main->width, d.want_w) << d.what;
  EXPECT_EQ(main->height, d.want_h) << d.what;
}

INSTANTIATE_TEST_SUITE_P(
    Loop, Drag,
    ::testing::Values(
        DragCase{"move by the title", 150, 10, 40, 30, 60, 50, 300, 250},
        DragCase{"move by empty client area", 250, 235, -10, 100, 10, 120, 300, 250},
        DragCase{"move up and left", 150, 10, -15, -15, 5, 5, 300, 250},
        DragCase{"move onto Back from its other side", 150, 10, 300, 150, 320, 170, 300, 250},
        DragCase{"move past the screen edge is fitted", 150, 10, 500, 0, 339, 20, 300, 250},
        DragCase{"resize from the grip", 298, 248, 40, 20, 20, 20, 340, 270},
        DragCase{"resize 9 pixels from the corner", 291, 241, 30, 30, 20, 20, 330, 280},
        DragCase{"resize smaller", 300, 250, -100, -50, 20, 20, 200, 200},
        DragCase{"resize below the minimum", 300, 250, -280, -240, 20, 20, 99, 99}));

TEST_F(Loop, APressAndReleaseWithoutMovingChangesNothing) {
  std::vector<uint8_t> before;
  uint32_t in_use = 0;
  loop_hook = [&] {
    if (xv_event == XV_EVENT_BUTTONS + 1) {
      before = xview_test::screen_copy();
      in_use = mem_in_use();
    }
    if (xv_event == XV_EVENT_MOVE && ptr_x == xview_desk::park_x) {
      EXPECT_EQ(xview_test::screen_copy(), before);
      EXPECT_EQ(mem_in_use(), in_use);
    }
  };
  run_loop(main, {{200, 30, left}, {200, 30, 0}});
  EXPECT_EQ(main->x, 20);
  EXPECT_EQ(main->y, 20);
}

TEST_F(Loop, AMoveWithoutRoomBeepsAndLeavesTheWindowAndScreen) {
  std::vector<uint8_t> before;
  uint64_t beeps = 0;
  void* filler = nullptr;
  loop_hook = [&] {
    if (xv_event == XV_EVENT_BUTTONS + 1) {
      filler = mem_alloc(xv_largest_free() - 200);
      before = xview_test::screen_copy();
      beeps = speaker_sound_calls();
    }
    if (xv_event == XV_EVENT_MOVE && ptr_x == xview_desk::park_x) {
      EXPECT_EQ(xview_test::screen_copy(), before);
      EXPECT_EQ(speaker_sound_calls(), beeps + 1);
      mem_free(filler);
    }
  };
  run_loop(main, {{200, 30, left}, {260, 90, left}, {260, 90, 0}});
  EXPECT_EQ(main->x, 20);
  EXPECT_EQ(main->y, 20);
}

// Main covers nothing and keeps no block. Made wider and lower it covers Small, and its new
// block is smaller than its old size: that old size frees nothing, so without room for the new
// block the resize is refused.
TEST_F(Loop, AResizeOfAWindowThatKeptNoBlockIsRefusedWhenTheNewOneDoesNotFit) {
  xv_close(back);
  View* small = window(400, 30, 120, 100, "Small");
  xv_open(small);
  void* filler = nullptr;
  uint64_t beeps = 0;
  loop_hook = [&] {
    if (xv_event == XV_EVENT_BUTTONS + 1) {
      ASSERT_EQ(main->background, nullptr);
      filler = mem_alloc(xv_largest_free() - 2000);
      beeps = speaker_sound_calls();
    }
    if (xv_event == XV_EVENT_MOVE && ptr_x == xview_desk::park_x) {
      EXPECT_EQ(speaker_sound_calls(), beeps + 1);
      EXPECT_EQ(reference_difference(), "");
      mem_free(filler);
    }
  };
  run_loop(main, {{318, 268, left}, {418, 118, left}, {418, 118, 0}});
  EXPECT_EQ(main->width, 300);
  EXPECT_EQ(main->height, 250);
}

// Main covers Back and keeps a block; shrunk, it still covers Back. Its old block is freed
// before the new, smaller one is taken, so the resize goes through with almost no free memory.
TEST_F(Loop, AShrinkingResizeReusesTheWindowsOwnBlock) {
  void* filler = nullptr;
  uint64_t beeps = 0;
  loop_hook = [&] {
    if (xv_event == XV_EVENT_BUTTONS + 1) {
      ASSERT_NE(main->background, nullptr);
      filler = mem_alloc(xv_largest_free() - 500);
      beeps = speaker_sound_calls();
    }
    if (xv_event == XV_EVENT_MOVE && ptr_x == xview_desk::park_x) {
      EXPECT_EQ(speaker_sound_calls(), beeps);
      EXPECT_NE(main->background, nullptr);
      EXPECT_EQ(reference_difference(), "");
      mem_free(filler);
    }
  };
  run_loop(main, {{318, 268, left}, {308, 258, left}, {308, 258, 0}});
  EXPECT_EQ(main->width, 290);
  EXPECT_EQ(main->height, 240);
}

// W (99 x 179) covers Back and keeps its background as a header and three strips of 3124
// bytes, each in a hole of its own between allocations that stay; then the heap is filled. Its
// old block (9456 bytes counted) is larger than the 6288 that 200 x 59 needs, but given up it
// leaves only separate 3 KB holes: the new strip of 6244 bytes fits nowhere. The resize is
// refused before anything changes, and Back's pixels are still there when W closes.
TEST_F(Loop, AResizeWhoseNewBlockWouldNotFitTheFreedHolesIsRefusedAndKeepsTheBlock) {
  constexpr uint32_t strip_bytes = 4 + 60 * 13 * 4;   // 100 pixels wide: 13 bytes per plane row
  std::vector<void*> kept;
  std::vector<void*> holes{mem_alloc(64)};             // for the block's header
  for (int i = 0; i < 3; ++i) {
    kept.push_back(mem_alloc(16));
    holes.push_back(mem_alloc(strip_bytes));
  }
  kept.push_back(mem_alloc(16));
  for (void* h : holes) mem_free(h);
  View* w = window(320, 160, 99, 179, "W");
  w->min_width = w->min_height = 20;
  xv_open(w);
  ASSERT_NE(w->background, nullptr);
  ASSERT_EQ(w->save_size, 9456u);
  for (uint32_t n; (n = xv_largest_free()) >= 64;) kept.push_back(mem_alloc(n - 16));
  const void* old_block = w->background;

  uint64_t beeps = 0;
  loop_hook = [&] {
    if (xv_event == XV_EVENT_BUTTONS + 1) beeps = speaker_sound_calls();
    if (xv_event == XV_EVENT_MOVE && ptr_x == xview_desk::park_x) {
      EXPECT_EQ(speaker_sound_calls(), beeps + 1);
      EXPECT_EQ(w->background, old_block);
      EXPECT_EQ(reference_difference(), "");
      xv_close(w);
      EXPECT_EQ(reference_difference(), "") << "Back after W closed";
    }
  };
  run_loop(w, {{419, 339, left}, {470, 280, left}, {520, 219, left}, {520, 219, 0}});
  EXPECT_EQ(w->width, 99);
  EXPECT_EQ(w->height, 179);
  for (void* p : kept) mem_free(p);
}

TEST_F(Loop, TheLoopEndsWhenTheLastWindowCloses) {
  std::vector<PointerState> s;
  click(s, back, 200, 150, middle);
  click(s, main, 250, 200, middle);
  run_loop(main, s);
  EXPECT_EQ(xv_top_window, nullptr);
  EXPECT_EQ(xv_quit, 1);
  EXPECT_TRUE(mouse_state_pending()) << "the loop ended before the parking move";
}

TEST_F(Loop, TheLoopDoesNotStartWhenItsWindowCannotOpen) {
  View* cover = window(290, 140, 200, 200, "Cover");  // would cover Back
  void* filler = mem_alloc(xv_largest_free() - 200);
  xv_event = 5;
  xv_main_loop(cover);
  EXPECT_EQ(cover->is_open, 0);
  EXPECT_EQ(xv_event, 5) << "no cycle ran";
  mem_free(filler);
}

TEST_F(Loop, ARightPressOnAControlWithAPopUpRunsTheList) {
  static int list_actions = 0;
  list_actions = 0;
  View* menu = xv_create(XV_LIST);
  std::strcpy(menu->name, "Menu");
  xv_add_item("first");
  menu->action = [](View* l) { list_actions += l->value; };
  go->popup = menu;
  const int x = screen_x(main, 15), y = screen_y(main, 15);
  // The pop-up opens at the pointer; its first item's band starts 15 rows down.
  run_loop(main, {{x, y, right}, {x, y, 0}, {x + 5, y + 16, 0}, {x + 5, y + 16, left},
                  {x + 5, y + 16, 0}});
  EXPECT_EQ(list_actions, 1);
  EXPECT_EQ(count("action:Go"), 0);
}

}  // namespace

namespace {

// ---- The keyboard pointer ------------------------------------------------------------------

class KeyboardLoop : public Desk {
 protected:
  void SetUp() override {
    Desk::SetUp();
    mouse_enable(false);
    xv_init(DETECT, VGAHI);  // no driver: the arrow starts at (319, 239)
    calls.clear();
  }
};

// The arrow is drawn into the screen; every toolkit drawing takes it off first, so that what
// it covered is never saved or drawn over.
TEST_F(KeyboardLoop, EnterPressesAButtonAndEscClosesTheWindowWithTheArrowNeverLeftBehind) {
  const std::vector<uint8_t> desktop = xview_test::screen_copy();
  View* win = window(300, 200, 200, 150, "Keys");
  View* button = control(XV_BUTTON, 10, 12, "Push");  // covers (315, 234)-(351, 246)
  button->action = note_action;
  xview_desk::push_extended(0x51);  // PgDn: step 8 (read by the loop's opening wait)
  xview_desk::push_keys("\r");      // Enter: the left button on Push
  xview_desk::push_extended(0x50);  // Down twice: to (319, 255), below the button
  xview_desk::push_extended(0x50);
  xview_desk::push_keys("\x1b");    // Esc: the middle button over the empty client area
  xv_main_loop(win);
  EXPECT_EQ(count("action:Push"), 1);
  EXPECT_EQ(win->is_open, 0);
  EXPECT_EQ(ptr_y, 255);
  EXPECT_EQ(ptr_visible, 0);
  EXPECT_EQ(xview_test::screen_copy(), desktop);
}

}  // namespace
