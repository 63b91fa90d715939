// Views: creation defaults, the child lists, items, and the clean state around a handler call.
#include <string>

#include "tests/support/xview_test_support.h"

namespace {

using xview_test::Toolkit;

// The fixture adds nothing to Toolkit; it gives the suite its own name, which is aliased further
// down for the death tests.
class Views : public Toolkit {};

// Each new control is put at the head of the window's list, so creating first, second, third gives
// window -> third -> second -> first -> null. Code that walks the list meets the controls in
// reverse order of creation.
TEST_F(Views, GivenAWindowWhenControlsAreCreatedThenTheNewestLeadsItsChildList) {
  View* window = xv_create(XV_WINDOW);
  View* first = xv_create(XV_BUTTON);
  View* second = xv_create(XV_TEXT);
  View* third = xv_create(XV_CHOICE);
  EXPECT_EQ(window->next, third);
  EXPECT_EQ(third->next, second);
  EXPECT_EQ(second->next, first);
  EXPECT_EQ(first->next, nullptr);
  EXPECT_EQ(xv_build_window, window);
  EXPECT_EQ(xv_last_view, third);
  // The window is in this loop too: a window is its own parent, so following parent from it stays
  // on it.
  for (View* v : {window, first, second, third}) EXPECT_EQ(v->parent, window);
}

// A list gets its parent like a control, but the chain from window->next never reaches it. The
// button, made earlier, therefore stays the only link.
TEST_F(Views, AListBelongsToTheBuildWindowButIsNotInItsChildList) {
  View* window = xv_create(XV_WINDOW);
  View* button = xv_create(XV_BUTTON);
  View* list = xv_create(XV_LIST);
  EXPECT_EQ(list->parent, window);
  EXPECT_EQ(list->next, nullptr);
  EXPECT_EQ(window->next, button);
  EXPECT_EQ(button->next, nullptr);
}

TEST_F(Views, ANewWindowBecomesTheBuildWindowForLaterControls) {
  View* a = xv_create(XV_WINDOW);
  View* in_a = xv_create(XV_BUTTON);
  View* b = xv_create(XV_WINDOW);
  View* in_b = xv_create(XV_CANVAS);
  EXPECT_EQ(a->next, in_a);
  EXPECT_EQ(b->next, in_b);
  EXPECT_EQ(in_b->parent, b);
  EXPECT_EQ(b->parent, b);
}

// The colours are changed before anything is created because a view takes them at creation. The
// loop relies on the kinds being consecutive from XV_WINDOW to XV_LIST.
TEST_F(Views, CommonDefaultsFollowTheColourScheme) {
  xv_ink_colour = 4;
  xv_paper_colour = 9;
  xv_create(XV_WINDOW);
  for (int kind = XV_WINDOW; kind <= XV_LIST; ++kind) {
    View* v = xv_create(kind);
    SCOPED_TRACE(kind);
    EXPECT_EQ(v->kind, kind);
    EXPECT_EQ(v->colour, 4);
    EXPECT_EQ(v->fill_colour, 9);
    EXPECT_EQ(v->x, 0);
    EXPECT_EQ(v->y, 0);
    EXPECT_EQ(v->width, 99);
    EXPECT_EQ(v->height, kind == XV_WINDOW ? 99 : 12);
    EXPECT_STREQ(v->name, "");
    EXPECT_EQ(v->action, &xv_no_handler);
    EXPECT_EQ(v->on_event, &xv_no_handler);
    EXPECT_EQ(v->popup, nullptr);
  }
}

// Field width and pane size are globals read by xv_create, so they are set first, to values the
// checks below can recognise.
TEST_F(Views, KindSpecificDefaults) {
  xv_field_width = 7;
  xv_pane_size = 50;
  View* window = xv_create(XV_WINDOW);
  EXPECT_EQ(window->is_open, 0);
  EXPECT_EQ(window->closable, 1);
  EXPECT_EQ(window->background, nullptr);
  EXPECT_EQ(window->min_width, 99);
  EXPECT_EQ(window->min_height, 99);
  EXPECT_EQ(window->home, nullptr);

  View* field = xv_create(XV_TEXT);
  EXPECT_EQ(field->field_width, 7);
  EXPECT_STREQ(field->text, "");
  EXPECT_EQ(field->min_value, -32767);
  EXPECT_EQ(field->max_value, 32767);
  EXPECT_EQ(field->value_type, 0);
  EXPECT_EQ(field->real_value, 0.0);

  View* choice = xv_create(XV_CHOICE);
  EXPECT_EQ(choice->count, 0);
  EXPECT_EQ(choice->value, 0);
  EXPECT_EQ(choice->exclusive, 0);

  View* list = xv_create(XV_LIST);
  for (View* sub : list->sublists) EXPECT_EQ(sub, nullptr);

  View* button = xv_create(XV_BUTTON);
  EXPECT_EQ(button->is_image, 0);
  EXPECT_EQ(button->image, nullptr);

  View* canvas = xv_create(XV_CANVAS);
  EXPECT_EQ(canvas->fill_width, 1);
  EXPECT_EQ(canvas->fill_height, 1);

  View* pane = xv_create(XV_PANE);
  EXPECT_EQ(pane->fill_width, 1);
  EXPECT_EQ(pane->fill_height, 1);
  // This is the highest index, not a count: a ring with last index 50 has 51 slots, 0 to 50.
  EXPECT_EQ(pane->last_index, 50);
  ASSERT_NE(pane->ring, nullptr);
  EXPECT_EQ(pane->oldest_pos, 0);
  EXPECT_EQ(pane->top_pos, 0);
  EXPECT_EQ(pane->write_pos, 0);
}

// The cost of a button is measured first, so that the pane's extra use can be put down to its
// ring. A last index of 1000 needs 1001 bytes. The comparisons are lower bounds because the heap
// may take more than was asked for.
TEST_F(Views, ViewsAndPaneRingsComeFromTheProgramHeap) {
  xv_create(XV_WINDOW);
  const uint32_t before = mem_in_use();
  xv_create(XV_BUTTON);
  const uint32_t one_view = mem_in_use() - before;
  EXPECT_GE(one_view, sizeof(View));
  xv_pane_size = 1000;
  const uint32_t before_pane = mem_in_use();
  xv_create(XV_PANE);
  EXPECT_GE(mem_in_use() - before_pane, one_view + 1001);
}

// Items 21 to 25 are dropped without an error. The final comparison is between addresses, not
// characters: the list keeps the caller's pointer, so the strings must outlive it and must not
// move, as in this fixed array.
TEST_F(Views, AddingItemsKeepsTheFirstTwentyInOrder) {
  xv_create(XV_WINDOW);
  View* list = xv_create(XV_LIST);
  std::string texts[25];
  for (int i = 0; i < 25; ++i) {
    texts[i] = "item " + std::to_string(i + 1);
    xv_add_item(texts[i].c_str());
  }
  EXPECT_EQ(list->count, 20);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(list->items[i], texts[i].c_str());
}

// xv_add_item takes no view; it works on the newest one. All items of a view must therefore be
// added before the next view is created.
TEST_F(Views, ItemsGoToTheLastViewCreated) {
  xv_create(XV_WINDOW);
  View* a = xv_create(XV_CHOICE);
  xv_add_item("one");
  View* b = xv_create(XV_CHOICE);
  xv_add_item("two");
  xv_add_item("three");
  EXPECT_EQ(a->count, 1);
  EXPECT_EQ(b->count, 2);
  EXPECT_STREQ(b->items[1], "three");
}

TEST_F(Views, ItemsForAViewWithoutItemsAreIgnored) {
  xv_create(XV_WINDOW);
  View* field = xv_create(XV_TEXT);
  std::strcpy(field->text, "kept");
  xv_add_item("stray");
  EXPECT_STREQ(field->text, "kept");
}

// A window made later does not adopt the control: its child list starts empty.
TEST_F(Views, AControlBeforeAnyWindowIsLinkedNowhere) {
  View* orphan = xv_create(XV_BUTTON);
  EXPECT_EQ(orphan->parent, nullptr);
  EXPECT_EQ(orphan->next, nullptr);
  View* window = xv_create(XV_WINDOW);
  EXPECT_EQ(window->next, nullptr);
}

using ViewsDeathTest = Views;

// EXPECT_DEATH runs the creation in a child process, so the assertion ends that process and not
// the test run.
TEST_F(ViewsDeathTest, AnExhaustedHeapStopsCreationWithTheAssertionMessage) {
  mem_init(64);
  EXPECT_DEATH(xv_create(XV_WINDOW), "Assertion failed: obj!=NULL, file XVIEW, line 419");
}

TEST_F(ViewsDeathTest, AnExhaustedHeapStopsAPaneWhoseRingCannotBeHad) {
  // The window takes one view's room and the pane's own view the second, which leaves too little
  // for the ring. Matching on ring!=NULL tells this failure from that of the view's allocation.
  mem_init(static_cast<uint32_t>(sizeof(View)) * 2 + 64);
  xv_create(XV_WINDOW);
  EXPECT_DEATH(xv_create(XV_PANE), "Assertion failed: .*ring!=NULL, file XVIEW");
}

// ---- xv_call -------------------------------------------------------------------------------

viewporttype seen_viewport;
// A handler is a plain function that receives just a view, so what it sees is passed to the tests
// through globals.
textsettingstype seen_text;

// The settings must be recorded before they are changed, or the tests would read back the
// handler's own values.
void record_and_scribble(View* /*view*/) {
  getviewsettings(&seen_viewport);
  gettextsettings(&seen_text);
  settextstyle(SMALL_FONT, VERT_DIR, 4);
  settextjustify(CENTER_TEXT, BOTTOM_TEXT);
  setlinestyle(DASHED_LINE, 0, THICK_WIDTH);
  setwritemode(XOR_PUT);
  setviewport(1, 2, 3, 4, 0);
}

class Calls : public Toolkit {
 protected:
  void SetUp() override {
    Toolkit::SetUp();
    window = top_window(40, 30, 200, 100);
    // The client area is set by hand to differ from the caller's viewport in each field, clip
    // included, so the tests can tell which one a handler ran in.
    window->client = ViewportRecord{45, 52, 235, 125, 1};
    setviewport(7, 8, 300, 200, 0);
    settextstyle(SMALL_FONT, HORIZ_DIR, 4);
    settextjustify(CENTER_TEXT, TOP_TEXT);
  }
  View* window = nullptr;
};

// For the empty handler xv_call does not even reset the text style: SMALL_FONT at size 4 survives,
// where a real handler would leave the default font.
TEST_F(Calls, TheEmptyHandlerLeavesEverySettingAsItWas) {
  xv_call(xv_no_handler, window);
  viewporttype vp;
  getviewsettings(&vp);
  textsettingstype ts;
  gettextsettings(&ts);
  EXPECT_EQ(vp.left, 7);
  EXPECT_EQ(vp.top, 8);
  EXPECT_EQ(vp.right, 300);
  EXPECT_EQ(vp.clip, 0);
  EXPECT_EQ(ts.font, SMALL_FONT);
  EXPECT_EQ(ts.charsize, 4);
  EXPECT_EQ(ts.horiz, CENTER_TEXT);
}

// The two kinds of state are treated differently afterwards: the viewport returns to the caller's,
// while text and line settings go to the defaults. A caller that needs its own font must set it
// again after the call.
TEST_F(Calls, AHandlerRunsInTheFrontWindowsClientAreaAndLeavesDefaults) {
  xv_call(record_and_scribble, window);
  EXPECT_EQ(seen_viewport.left, 45);
  EXPECT_EQ(seen_viewport.top, 52);
  EXPECT_EQ(seen_viewport.right, 235);
  EXPECT_EQ(seen_viewport.bottom, 125);
  EXPECT_EQ(seen_viewport.clip, 1);
  EXPECT_EQ(seen_text.font, SMALL_FONT);  // the caller's settings until the handler acts

  viewporttype vp;
  getviewsettings(&vp);
  EXPECT_EQ(vp.left, 7);
  EXPECT_EQ(vp.top, 8);
  EXPECT_EQ(vp.right, 300);
  EXPECT_EQ(vp.bottom, 200);
  textsettingstype ts;
  gettextsettings(&ts);
  EXPECT_EQ(ts.font, DEFAULT_FONT);
  EXPECT_EQ(ts.direction, HORIZ_DIR);
  EXPECT_EQ(ts.charsize, 1);
  EXPECT_EQ(ts.horiz, LEFT_TEXT);
  EXPECT_EQ(ts.vert, TOP_TEXT);
  linesettingstype ls;
  getlinesettings(&ls);
  EXPECT_EQ(ls.linestyle, SOLID_LINE);
  EXPECT_EQ(ls.thickness, NORM_WIDTH);
}

// The window is still passed and still has a client area at 45, 52, yet the handler sees 7, 8: the
// viewport comes from xv_top_window, not from the argument.
TEST_F(Calls, WithNoWindowOpenTheHandlerKeepsTheCallersViewport) {
  xv_top_window = nullptr;
  xv_call(record_and_scribble, window);
  EXPECT_EQ(seen_viewport.left, 7);
  EXPECT_EQ(seen_viewport.top, 8);
}

// The pointer is shown first, so the hidden state at the end can come only from the call. Code
// that wants it visible after a handler has to show it again.
TEST_F(Calls, AHandlerCallHidesTheKeyboardPointerAndLeavesItHidden) {
  ptr_init();
  ASSERT_EQ(ptr_keyboard_mode, 1);
  ptr_show();
  xv_call(record_and_scribble, window);
  EXPECT_EQ(ptr_visible, 0);
}

}  // namespace
