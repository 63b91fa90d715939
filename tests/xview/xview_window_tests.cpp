// The window manager: the ring, fitting, overlap tests, and the stored backgrounds checked
// pixel for pixel against drawing the same windows afresh in the new order; memory shortage
// refusing an operation with a beep and leaving screen and ring as they were.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bgi/surface.h"
#include "tests/support/xview_desk_support.h"

namespace {

using xview_desk::Desk;
using xview_desk::reference_difference;
using xview_desk::ring;

// Three overlapping windows with controls in different colours, so that a block put back in
// the wrong place shows.
class Windows : public Desk {
 protected:
  void SetUp() override {
    Desk::SetUp();
    a = furnished(40, 40, 240, 180, "Alpha", 4);
    b = furnished(160, 120, 260, 200, "Beta", 1);
    c = furnished(300, 60, 200, 150, "Gamma", 5);
    far = furnished(480, 300, 140, 120, "Far", 6);
  }

  View* furnished(int x, int y, int w, int h, const char* title, int colour) {
    View* win = window(x, y, w, h, title);
    View* button = control(XV_BUTTON, 10, 10, "Press");
    button->colour = static_cast<int16_t>(colour);
    View* choice = control(XV_CHOICE, 10, 40, "Pick");
    xv_add_item("one");
    xv_add_item("two");
    choice->exclusive = 1;
    choice->value = 2;
    View* label = control(XV_IMAGE, 10, 70, title);
    label->colour = static_cast<int16_t>(colour);
    return win;
  }

  View* a = nullptr;
  View* b = nullptr;
  View* c = nullptr;
  View* far = nullptr;
};

TEST_F(Windows, TheFirstWindowStoresNothingAndClosingItPaintsTheDesktopAndQuits) {
  const std::vector<uint8_t> desktop = xview_test::screen_copy();
  xv_open(a);
  EXPECT_EQ(xv_ok, 1);
  EXPECT_EQ(a->background, nullptr);
  EXPECT_EQ(ring(), std::vector<View*>{a});
  EXPECT_EQ(a->above, a);
  xv_close(a);
  EXPECT_EQ(xv_quit, 1);
  EXPECT_EQ(xv_top_window, nullptr);
  EXPECT_EQ(a->is_open, 0);
  EXPECT_EQ(xview_test::screen_copy(), desktop);
}

struct FitCase {
  int x, y, w, h, min_w, min_h;
  int want_x, want_y, want_w, want_h;
};

class Fitting : public Desk, public ::testing::WithParamInterface<FitCase> {};

TEST_P(Fitting, AWindowIsClampedOntoTheScreenWhenItOpens) {
  const FitCase& f = GetParam();
  View* win = window(f.x, f.y, f.w, f.h, "Fit");
  win->min_width = static_cast<int16_t>(f.min_w);
  win->min_height = static_cast<int16_t>(f.min_h);
  xv_open(win);
  EXPECT_EQ(win->x, f.want_x);
  EXPECT_EQ(win->y, f.want_y);
  EXPECT_EQ(win->width, f.want_w);
  EXPECT_EQ(win->height, f.want_h);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, Fitting,
    ::testing::Values(
        FitCase{10, 20, 200, 100, 99, 99, 10, 20, 200, 100},    // fits: unchanged
        FitCase{50, 50, 900, 700, 99, 99, 0, 0, 639, 479},      // larger than the screen
        FitCase{100, 100, 20, 30, 99, 99, 100, 100, 99, 99},    // below its minimum
        FitCase{600, 450, 100, 100, 99, 99, 539, 379, 100, 100},  // past the right and bottom
        FitCase{-30, -5, 100, 100, 99, 99, 0, 0, 100, 100},     // past the left and top
        FitCase{539, 379, 100, 100, 99, 99, 539, 379, 100, 100}));  // touching the corner

struct OverlapCase {
  const char* what;
  int x, y, w, h;
  int want;
};

class Overlap : public Desk, public ::testing::WithParamInterface<OverlapCase> {};

// The View covers 100..200 and 50..150.
TEST_P(Overlap, RectanglesThatTouchOverlap) {
  View* v = window(100, 50, 100, 100, "V");
  const OverlapCase& o = GetParam();
  EXPECT_EQ(xv_overlaps(v, o.x, o.y, o.w, o.h), o.want) << o.what;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, Overlap,
    ::testing::Values(OverlapCase{"inside", 120, 70, 10, 10, 1},
                      OverlapCase{"around", 0, 0, 400, 400, 1},
                      OverlapCase{"sharing the right edge", 200, 60, 50, 20, 1},
                      OverlapCase{"sharing the left edge", 50, 60, 50, 20, 1},
                      OverlapCase{"sharing the bottom edge", 120, 150, 10, 10, 1},
                      OverlapCase{"sharing only a corner", 200, 150, 30, 30, 1},
                      OverlapCase{"one column right", 201, 60, 50, 20, 0},
                      OverlapCase{"one column left", 49, 60, 50, 20, 0},
                      OverlapCase{"one row below", 120, 151, 10, 10, 0},
                      OverlapCase{"one row above", 120, 29, 10, 20, 0}));

TEST_F(Windows, TwoWindowsSharingOneEdgePixelOverlapAndTheSecondKeepsABackground) {
  View* left = window(10, 200, 100, 100, "L");
  View* right = window(110, 250, 100, 100, "R");  // its left column is left's right column
  xv_open(left);
  xv_open(right);
  EXPECT_NE(right->background, nullptr);
  EXPECT_EQ(reference_difference(), "");
  xv_close(right);
  EXPECT_EQ(reference_difference(), "");
}

TEST_F(Windows, OpeningTheFrontWindowAgainChangesNothing) {
  xv_open(a);
  a->home = a;
  const uint64_t changes = gfx_change_count();
  int px = 0, py = 0;
  mouse_cursor_position(&px, &py);
  xv_open(a);
  EXPECT_EQ(xv_ok, 1);
  EXPECT_EQ(gfx_change_count(), changes);
  int qx = 0, qy = 0;
  mouse_cursor_position(&qx, &qy);
  EXPECT_EQ(qx, px);
  EXPECT_EQ(qy, py);
}

TEST_F(Windows, OpeningPlacesThePointerOnTheTitleOrTheHomeControl) {
  a->home = a;
  xv_open(a);
  int x = 0, y = 0;
  mouse_cursor_position(&x, &y);
  EXPECT_EQ(x, 40 + 240 / 2);
  EXPECT_EQ(y, 40 + 11);
  View* button = b->next->next->next;  // the first control made in b
  b->home = button;
  xv_open(b);
  mouse_cursor_position(&x, &y);
  EXPECT_EQ(x, 160 + xv_client_left + button->x + button->width / 2);
  EXPECT_EQ(y, 120 + xv_client_top + button->y + 6);
}

TEST_F(Windows, RaisingAWindowNobodyCoversOnlyChangesTheOrder) {
  xv_open(a);
  xv_open(far);  // covers nothing and is covered by nothing
  xv_open(b);
  const std::vector<uint8_t> before = xview_test::screen_copy();
  xv_open(far);
  EXPECT_EQ(ring(), (std::vector<View*>{far, b, a}));
  EXPECT_EQ(xview_test::screen_copy(), before);
}

TEST_F(Windows, SendingBackASingleWindowLeavesItInFront) {
  xv_open(a);
  xv_send_back();
  EXPECT_EQ(xv_ok, 1);
  EXPECT_EQ(ring(), std::vector<View*>{a});
  EXPECT_EQ(reference_difference(), "");
}

TEST_F(Windows, SettingTheTitleOfAClosedWindowOpensIt) {
  xv_open(a);
  xv_set_title(b, "Retitled");
  EXPECT_EQ(b->is_open, 1);
  EXPECT_EQ(xv_top_window, b);
  EXPECT_STREQ(b->name, "Retitled");
  EXPECT_EQ(reference_difference(), "");
}

TEST_F(Windows, RetitlingAControlRedrawsItWithItsLabel) {
  xv_open(a);
  View* label = a->next;  // the label, newest control of a
  xv_set_title(label, "Longer label");
  EXPECT_STREQ(label->name, "Longer label");
  EXPECT_EQ(reference_difference(), "");
}

TEST_F(Windows, ClosingAWindowRunsItsActionAfterItIsOffTheScreen) {
  static View* closed = nullptr;
  static bool was_open = true;
  b->action = [](View* v) {
    closed = v;
    was_open = v->is_open != 0;
  };
  xv_open(a);
  xv_open(b);
  xv_close(b);
  EXPECT_EQ(closed, b);
  EXPECT_FALSE(was_open);
  EXPECT_EQ(ring(), std::vector<View*>{a});
  EXPECT_EQ(reference_difference(), "");
}

// ---- Sequences checked against the reference rendering ----------------------------------

struct Step {
  char op;     // o open or raise, c close, b send the front window back
  char which;  // a, b, c, f (far)
};

class Sequences : public Windows, public ::testing::WithParamInterface<std::string> {
 protected:
  View* named(char which) {
    switch (which) {
      case 'a': return a;
      case 'b': return b;
      case 'c': return c;
      default: return far;
    }
  }
  void apply(char op, char which) {
    if (op == 'o') xv_open(named(which));
    else if (op == 'c') xv_close(named(which));
    else xv_send_back();
  }
};

// Each step is two letters: the operation and the window ("oa" opens a, "ob", "cb" closes b,
// "b." sends the front window back).
TEST_P(Sequences, AfterEveryStepTheScreenEqualsTheWindowsDrawnAfresh) {
  const std::string steps = GetParam();
  const uint32_t in_use = mem_in_use();
  for (size_t i = 0; i + 1 < steps.size(); i += 3) {
    apply(steps[i], steps[i + 1]);
    ASSERT_EQ(xv_ok, 1);
    ASSERT_EQ(reference_difference(), "") << "after step " << steps.substr(i, 2);
  }
  close_all();
  EXPECT_EQ(mem_in_use(), in_use);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, Sequences,
    ::testing::Values("oa ob oc",                 // each covers the one before
                      "oa ob oc oa",              // raise the back one from under two
                      "oa ob oc ob",              // raise the middle one
                      "oa ob oc oa ob oc oa",     // rotate the stack twice
                      "oa ob oc b. b. b.",        // send back round the ring
                      "oa ob oc cb oa cc",        // close in the middle, raise, close
                      "oc ob oa of oc b. oa cb",  // with a window that covers nothing
                      "oa oc ob oa b. oc ca ob"));

TEST_F(Windows, FiveHundredRandomStepsKeepEveryStoredBlockExact) {
  std::mt19937 random(20261222);
  View* all[] = {a, b, c, far};
  const uint32_t in_use = mem_in_use();
  for (int step = 0; step < 500; ++step) {
    View* w = all[random() % 4];
    switch (random() % 4) {
      case 0:
      case 1: xv_open(w); break;
      case 2: xv_close(w); break;
      default: xv_send_back(); break;
    }
    ASSERT_EQ(reference_difference(), "") << "step " << step;
  }
  close_all();
  EXPECT_EQ(mem_in_use(), in_use);
}

// ---- Memory shortage --------------------------------------------------------------------

// Leaves just `spare` bytes in the largest free block by taking the rest.
class ShortMemory : public Windows {
 protected:
  void leave_free(uint32_t spare) {
    const uint32_t free_bytes = xv_largest_free();
    ASSERT_GT(free_bytes, spare + 64);
    filler = mem_alloc(free_bytes - spare - 16);
    ASSERT_NE(filler, nullptr);
  }
  void TearDown() override {
    mem_free(filler);
    Windows::TearDown();
  }
  void* filler = nullptr;
};

TEST_F(ShortMemory, AWindowThatWouldCoverAnotherWithoutRoomStaysClosedWithABeep) {
  xv_open(a);
  leave_free(1000);
  const std::vector<uint8_t> before = xview_test::screen_copy();
  const uint64_t beeps = speaker_sound_calls();
  xv_open(b);
  EXPECT_EQ(xv_ok, 0);
  EXPECT_EQ(speaker_sound_calls(), beeps + 1);
  EXPECT_EQ(b->is_open, 0);
  EXPECT_EQ(ring(), std::vector<View*>{a});
  EXPECT_EQ(xview_test::screen_copy(), before);
}

TEST_F(ShortMemory, AWindowThatCoversNothingOpensWithoutRoom) {
  xv_open(a);
  leave_free(100);
  xv_open(far);
  EXPECT_EQ(xv_ok, 1);
  EXPECT_EQ(ring(), (std::vector<View*>{far, a}));
  EXPECT_EQ(reference_difference(), "");
}

TEST_F(ShortMemory, ARaiseWithoutRoomForTheExchangeLeavesOrderAndScreen) {
  xv_open(a);
  xv_open(b);
  xv_open(c);
  leave_free(2000);
  const std::vector<uint8_t> before = xview_test::screen_copy();
  const uint64_t beeps = speaker_sound_calls();
  xv_open(a);
  EXPECT_EQ(xv_ok, 0);
  EXPECT_EQ(speaker_sound_calls(), beeps + 1);
  EXPECT_EQ(ring(), (std::vector<View*>{c, b, a}));
  EXPECT_EQ(xview_test::screen_copy(), before);
  // Closing first brings the window to the front, which fails the same way.
  xv_close(a);
  EXPECT_EQ(a->is_open, 1);
  EXPECT_EQ(xview_test::screen_copy(), before);
  mem_free(filler);
  filler = nullptr;
  xv_open(a);
  EXPECT_EQ(xv_ok, 1);
  EXPECT_EQ(ring(), (std::vector<View*>{a, c, b}));
  EXPECT_EQ(reference_difference(), "");
}

// A raise needs every new background plus one exchange block; with less than the new
// backgrounds alone the check must not wrap round and let the raise through.
TEST_F(ShortMemory, ARaiseNeedingMoreThanAllFreeMemoryIsRefusedNotAttempted) {
  xv_open(a);
  xv_open(far);
  xv_open(b);  // covers a; far covers nothing, so far has no background
  leave_free(100);
  const std::vector<uint8_t> before = xview_test::screen_copy();
  xv_open(a);
  EXPECT_EQ(xv_ok, 0);
  EXPECT_EQ(xview_test::screen_copy(), before);
  EXPECT_EQ(ring(), (std::vector<View*>{b, far, a}));
}

// The checks' boundaries: exactly the memory a step takes lets it through, one paragraph (the
// heap's unit) less refuses it with a beep. Opening b over a takes b's background. Raising a
// from under b takes a's new background (the first window opened kept none) and, for each of
// the two windows peeled, its exchange block on top.
TEST_F(ShortMemory, ExactlyTheMemoryAStepTakesIsEnoughAndAParagraphLessIsNot) {
  struct Case {
    const char* step;
    uint32_t less;
    bool goes;
  };
  const Case cases[] = {{"open", 0, true}, {"open", 16, false}, {"raise", 0, true}, {"raise", 16, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.step) + " with " + std::to_string(k.less) + " bytes short");
    xv_open(a);
    const bool open = std::string(k.step) == "open";
    if (!open) xv_open(b);
    const uint32_t b_block = xv_block_size(b->x, b->y, b->x + b->width, b->y + b->height);
    const uint32_t a_block = xv_block_size(a->x, a->y, a->x + a->width, a->y + a->height);
    const uint32_t takes = open ? b_block : a_block + std::max(a_block, b_block);
    leave_free(takes - k.less);
    ASSERT_EQ(xv_largest_free(), takes - k.less);
    const std::vector<uint8_t> before = xview_test::screen_copy();
    const uint64_t beeps = speaker_sound_calls();
    xv_open(open ? b : a);
    EXPECT_EQ(xv_ok, k.goes ? 1 : 0);
    EXPECT_EQ(speaker_sound_calls(), beeps + (k.goes ? 0 : 1));
    if (k.goes) {
      EXPECT_EQ(ring(), open ? (std::vector<View*>{b, a}) : (std::vector<View*>{a, b}));
      EXPECT_EQ(reference_difference(), "");
    } else {
      EXPECT_EQ(xview_test::screen_copy(), before);
    }
    mem_free(filler);
    filler = nullptr;
    close_all();
  }
}

TEST_F(ShortMemory, SettingATitleWhenTheWindowCannotComeUpStillRestoresTheViewport) {
  xv_open(a);
  xv_open(b);
  xv_open(c);
  leave_free(2000);
  xv_full_viewport();
  xv_set_title(a, "Never shown");
  EXPECT_EQ(xv_ok, 0);
  EXPECT_STREQ(a->name, "Never shown");
  viewporttype vp;
  getviewsettings(&vp);
  EXPECT_EQ(vp.left, c->client.left);
  EXPECT_EQ(vp.top, c->client.top);
}

}  // namespace

// On a heap with room for only some of the blocks, random steps are either refused - one
// beep, ring and screen exactly as before - or leave the screen equal to a fresh rendering.
class SmallHeap : public Windows {
 protected:
  void SetUp() override {
    Desk::SetUp();
    mem_init(56 * 1024);
    a = furnished(40, 40, 240, 180, "Alpha", 4);
    b = furnished(160, 120, 260, 200, "Beta", 1);
    c = furnished(300, 60, 200, 150, "Gamma", 5);
    far = furnished(480, 300, 140, 120, "Far", 6);
  }
};

TEST_F(SmallHeap, EveryStepIsEitherRefusedWithABeepOrExact) {
  std::mt19937 random(4242);
  View* all[] = {a, b, c, far};
  const uint32_t in_use = mem_in_use();
  int refused = 0, done = 0;
  for (int step = 0; step < 400; ++step) {
    const std::vector<View*> ring_before = ring();
    const std::vector<uint8_t> screen_before = xview_test::screen_copy();
    const uint64_t beeps = speaker_sound_calls();
    View* w = all[random() % 4];
    switch (random() % 4) {
      case 0:
      case 1: xv_open(w); break;
      case 2: xv_close(w); break;
      default: xv_send_back(); break;
    }
    ASSERT_EQ(heapcheck() == _HEAPCORRUPT, false);
    if (speaker_sound_calls() != beeps) {
      ++refused;
      ASSERT_EQ(speaker_sound_calls(), beeps + 1) << "step " << step;
      ASSERT_EQ(ring(), ring_before) << "step " << step;
      ASSERT_EQ(xview_test::screen_copy(), screen_before) << "step " << step;
    } else {
      ++done;
      ASSERT_EQ(reference_difference(), "") << "step " << step;
    }
  }
  EXPECT_GT(refused, 20) << "the heap should be small enough to refuse some steps";
  EXPECT_GT(done, 100);
  close_all();
  EXPECT_EQ(mem_in_use(), in_use);
}

// ---- Soak ---------------------------------------------------------------------------------

namespace soak {

constexpr int cycles_wanted = 10000;
constexpr int tick_x = 630, tick_y = 470;  // on the desktop: the hook's cue for the next cycle

View* windows[3];
int cycles = 0;
int moves = 0;        // drags that moved their window where the pointer went
std::string first_difference;
const View* dragged = nullptr;
int drag_to_x = 0, drag_to_y = 0;

// Each cycle opens one window, raises another, closes the third and then drags the front
// window by its title; the press queues the cue for the next cycle behind the drag.
void next_cycle() {
  const int k = cycles++;
  if (dragged != nullptr && dragged->x == drag_to_x && dragged->y == drag_to_y) ++moves;
  xv_open(windows[k % 3]);
  xv_open(windows[(k + 1) % 3]);
  xv_close(windows[(k + 2) % 3]);
  if (k % 1000 == 999 && first_difference.empty()) first_difference = reference_difference();
  const View* front = xv_top_window;
  const int x = front->x + front->width / 2, y = front->y + 8;
  const int d = (k & 1) ? -17 : 17;
  dragged = front;
  drag_to_x = front->x + d;
  drag_to_y = front->y + d / 2;
  mouse_host_state(x, y, 1);
  mouse_host_state(x + d, y + d / 2, 1);
  mouse_host_state(x + d, y + d / 2, 0);
}

void hook() {
  if (xv_event == XV_EVENT_BUTTONS + 1) mouse_host_state(tick_x, tick_y, 0);
  if (xv_event != XV_EVENT_MOVE || ptr_x != tick_x || ptr_y != tick_y) return;
  if (cycles == cycles_wanted) {
    while (xv_top_window != nullptr) xv_close(xv_top_window);
    return;
  }
  next_cycle();
}

}  // namespace soak

TEST_F(Desk, TenThousandOpenRaiseMoveCloseCyclesLeaveTheHeapAsItStarted) {
  View* main = window(380, 280, 200, 150, "Main");
  const int places[3][2] = {{40, 40}, {90, 70}, {60, 110}};
  for (int i = 0; i < 3; ++i) {
    soak::windows[i] = window(places[i][0], places[i][1], 50, 36, "Soak");
    soak::windows[i]->min_width = 40;
    soak::windows[i]->min_height = 30;
  }
  soak::cycles = soak::moves = 0;
  soak::dragged = nullptr;
  soak::first_difference.clear();
  const uint32_t in_use = mem_in_use();
  const uint32_t largest = xv_largest_free();
  mouse_host_state(soak::tick_x - 1, soak::tick_y, 0);  // read by the loop's opening wait
  mouse_host_state(soak::tick_x, soak::tick_y, 0);
  xv_event_hook = soak::hook;
  xv_main_loop(main);
  EXPECT_EQ(soak::cycles, soak::cycles_wanted);
  EXPECT_EQ(soak::moves, soak::cycles_wanted - 1);
  EXPECT_EQ(soak::first_difference, "");
  EXPECT_EQ(mem_in_use(), in_use);
  EXPECT_EQ(xv_largest_free(), largest);
  EXPECT_EQ(heapcheck(), _HEAPOK);
}
