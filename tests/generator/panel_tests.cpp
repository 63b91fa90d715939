// The control panel as build_panel leaves it: the windows and their controls in creation
// order with their labels, items and start values, the start screen with only the main
// window, and the small handlers that open and close windows.
#include <string>
#include <vector>

#include "generator/panel.h"
#include "generator/tone.h"
#include "tests/support/panel_fixture.h"

namespace {

// The labels of a window's controls in creation order (the child list runs newest first).
std::vector<std::string> labels_of(const View* window) {
  // The window itself is skipped, so its title never counts as a label. Each name goes in at the
  // front, which turns the newest-first list into creation order: met as C, B, A, it comes out A,
  // B, C.
  std::vector<std::string> out;
  for (const View* v = window->next; v != nullptr; v = v->next) out.insert(out.begin(), v->name);
  return out;
}

// Array positions here run from 0 to count - 1, while a choice's value counts its items from 1.
std::vector<std::string> items_of(const View* choice) {
  std::vector<std::string> out;
  for (int i = 0; i < choice->count; ++i) out.emplace_back(choice->items[i]);
  return out;
}

using Panel = PanelTest;

// The window is named by a pointer to member, so a row holds no View address; it is looked up in
// the panel only when the loop reaches the row.
struct WindowCase {
  View* PanelViews::*window;
  const char* title;
  std::vector<std::string> labels;
};

TEST_F(Panel, WindowsHoldTheirControlsInCreationOrder) {
  using G = PanelViews;
  // Labels are compared exactly, blanks included. A trailing or leading blank is part of the
  // layout: item boxes start after the label's width, so one blank more shifts them by 8 pixels.
  // Controls without a label still take their place as "".
  const WindowCase cases[] = {
      {&G::message_window, "help..help", {""}},
      {&G::alert_window, "warning", {""}},
      {&G::help_window, "help", {"", "-"}},
      {&G::freq_window, "frequency", {"-", ""}},
      {&G::sweepgraf_window, "SweepGraf", {"-", "Z", ""}},
      {&G::graph_window, "Graph", {"-", "T", "G", "P", "R", "C", "X", "S", "L", ""}},
      {&G::title_window, "graph title text", {":", "-"}},
      {&G::pcx_window, "pcx filename", {":", "-"}},
      {&G::save_window, "save filename", {":", "-"}},
      {&G::startstop_window, "start/stop", {""}},
      {&G::atten_window, "attenuation in dB", {"-", ""}},
      {&G::main_window, "Sonoprobe 1.41",
       {"BURST GO", "SweepMul", "   GraphWindow   ", "SWEEP GO", "SGshowfr", "SweepGra", "",
        "waveform", "sweeptimex", "sweeptime ", "SWEEP start", "SWEEP stop ", "MULTIPLIER",
        "level -", "level +", "FS", "GraCor", "FREQ down", "FREQ up  ", "STOP", "OFF", " ON",
        "burstTIMEon ", "burstTIMEoff"}},
  };
  for (const WindowCase& k : cases) {
    const View* w = panel.*k.window;
    // A null window ends the whole test here, because the lines below read through the pointer.
    ASSERT_NE(w, nullptr) << k.title;
    EXPECT_EQ(w->kind, XV_WINDOW);
    EXPECT_STREQ(w->name, k.title);
    EXPECT_EQ(labels_of(w), k.labels) << k.title;
    for (const View* v = w->next; v != nullptr; v = v->next) EXPECT_EQ(v->parent, w) << v->name;
  }
  EXPECT_EQ(xv_build_window, panel.main_window);   // the main window was created last
}

// start is an item number counted from 1, not an index: 2 for the multiplier means "1", and 1 for
// the sweeptime means "0".
struct ChoiceCase {
  View* PanelViews::*choice;
  std::vector<std::string> items;
  int16_t start;
  Handler action;
};

TEST_F(Panel, ChoicesHaveTheirItemsAndStartItems) {
  using G = PanelViews;
  // The order of the items is as binding as their text, since the handlers get only the item
  // number: sweeptime "5" arrives as 6. An item put in the middle renumbers those after it.
  const ChoiceCase cases[] = {
      {&G::lin_log_choice, {"LIN", "log"}, 1, on_lin_log_choice},
      {&G::waveform_choice, {"SINE", "WAVE1", "WAVE2", "WAVE3"}, 1, on_waveform_choice},
      {&G::sweeptimex_choice, {"1", "2", "3", "4", "5", "10", "20", "50", "100", "1000"}, 1,
       on_sweeptimex_choice},
      {&G::sweeptime_choice, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, 1,
       on_sweeptime_choice},
      {&G::multiplier_choice, {"0.5", "1", "2", "3", "4", "5", "6"}, 2, on_multiplier_choice},
      {&G::fs_choice, {"1", "2", "5", "10", "20", "100"}, 1, on_fs_choice},
      {&G::gracor_choice, {"Nor", "Cor"}, 1, on_gracor_choice},
      {&G::burst_on_choice, {"10", "20", "50", "100", "200", "1S", "5S"}, 1, on_burst_on_choice},
      {&G::burst_off_choice, {"10", "20", "50", "100", "200", "1S", "5S"}, 1,
       on_burst_off_choice},
  };
  for (const ChoiceCase& k : cases) {
    const View* c = panel.*k.choice;
    EXPECT_EQ(c->kind, XV_CHOICE) << c->name;
    EXPECT_EQ(items_of(c), k.items) << c->name;
    EXPECT_EQ(c->exclusive, 1) << c->name;
    EXPECT_EQ(c->value, k.start) << c->name;
    EXPECT_EQ(c->action, k.action) << c->name;
  }
}

TEST_F(Panel, WindowGeometryAndLimits) {
  const View* g = panel.graph_window;
  EXPECT_EQ(g->x, 0);
  EXPECT_EQ(g->y, 0);
  EXPECT_EQ(g->width, 639);
  EXPECT_EQ(g->height, 335);
  EXPECT_EQ(g->min_width, 639);
  EXPECT_EQ(g->min_height, 335);
  // The pixel ranges of the start screen test depend on this size. A title of 14 * 8 = 112 pixels
  // leaves 527 of the 639 columns, and half of that puts its left edge at 263.
  const View* m = panel.main_window;
  EXPECT_EQ(m->width, 639);
  EXPECT_EQ(m->height, 250);
  EXPECT_EQ(m->colour, 15);
  EXPECT_EQ(m->closable, 0);
  EXPECT_EQ(panel.alert_window->colour, 4);
  EXPECT_EQ(panel.freq_canvas->x, 12);
  EXPECT_EQ(panel.freq_canvas->action, show_frequency);
  EXPECT_EQ(panel.atten_canvas->action, show_attenuation);
  EXPECT_EQ(panel.help_pane->x, 12);
}

TEST_F(Panel, StartScreenShowsOnlyTheMainWindow) {
  EXPECT_EQ(xv_top_window, panel.main_window);
  EXPECT_EQ(panel.main_window->below, panel.main_window);   // a ring of one
  // The window covers rows 0..250 of the full width; the desktop pattern lies below.
  EXPECT_FALSE(has_colour(xv_desk_colour, 0, 0, 639, 250));
  // Row 251 is the first one below the window, so the two desktop checks share no row.
  EXPECT_TRUE(has_colour(xv_desk_colour, 0, 251, 639, 479));
  // The white title, centred in the green title strip: 14 characters from x 263.
  EXPECT_FALSE(has_colour(WHITE, 7, 7, 262, 15));
  // 112 columns from 263 end at 374. The checks on both sides find no white, so a title that is
  // shifted or too long fails.
  EXPECT_TRUE(has_colour(WHITE, 263, 8, 374, 15));
  EXPECT_FALSE(has_colour(WHITE, 375, 7, 632, 15));
}

struct BoxCase {
  View* PanelViews::*choice;
  int item;   // 1-based
  bool chosen;
};

TEST_F(Panel, ChoicesShowTheirStartItemsPushedIn) {
  // An item's box: left = window 5 + x + label width + the boxes before it; its top-left
  // inner pixel shows the pressed (green) or the face (grey) fill.
  using G = PanelViews;
  const BoxCase cases[] = {
      {&G::multiplier_choice, 1, false}, {&G::multiplier_choice, 2, true},
      {&G::multiplier_choice, 3, false}, {&G::fs_choice, 1, true},
      {&G::fs_choice, 2, false},         {&G::waveform_choice, 1, true},
      {&G::burst_off_choice, 1, true},   {&G::burst_off_choice, 7, false},
      {&G::lin_log_choice, 1, true},     {&G::gracor_choice, 2, false},
  };
  for (const BoxCase& k : cases) {
    const View* c = panel.*k.choice;
    // For multiplier item 2, the label "MULTIPLIER" adds 80 + 4 and the box of "0.5" adds 3 * 8 +
    // 5 = 29, so the box starts 113 pixels right of the choice's x. The client origin is global,
    // not read from the choice's window, so the sum holds only while it describes the window these
    // choices sit in.
    int left = xv_client_left + c->x + static_cast<int>(std::string(c->name).size()) * 8 + 4;
    for (int i = 0; i < k.item - 1; ++i) {
      left += static_cast<int>(std::string(c->items[i]).size()) * 8 + 5;
    }
    const int top = xv_client_top + c->y;
    // One pixel right and down steps off the box's edge onto its fill.
    EXPECT_EQ(pixel(left + 1, top + 1), k.chosen ? xv_pressed_colour : xv_face_colour)
        << c->name << " item " << k.item;
  }
}

struct HandlerCase {
  const char* what;
  Handler handler;
  View* PanelViews::*window;
  bool opens;
};

// All rows run on one panel, so windows opened by the first four are still open when later rows
// start.
TEST_F(Panel, SmallHandlersOpenAndCloseTheirWindows) {
  using G = PanelViews;
  const HandlerCase cases[] = {
      {"Z / GraphWindow", open_graph_window, &G::graph_window, true},
      {"T", open_title_window, &G::title_window, true},
      {"X", open_pcx_window, &G::pcx_window, true},
      {"S", open_save_window, &G::save_window, true},
      {"help -", close_help_window, &G::help_window, false},
      {"frequency -", close_freq_window, &G::freq_window, false},
      {"sweepgraf -", close_sweepgraf_window, &G::sweepgraf_window, false},
      {"attenuation -", close_atten_window, &G::atten_window, false},
      {"title -", close_title_window, &G::title_window, false},
      {"pcx -", close_pcx_window, &G::pcx_window, false},
      {"save -", close_save_window, &G::save_window, false},
  };
  for (const HandlerCase& k : cases) {
    View* w = panel.*k.window;
    // A closing handler gets an open window first; otherwise a handler that does nothing would
    // pass.
    if (!k.opens) xv_open(w);
    // The handlers get no view, so they must find their window without the argument.
    k.handler(nullptr);
    EXPECT_EQ(w->is_open, k.opens ? 1 : 0) << k.what;
    // This works both ways: an opened window must be in front, and a closed one must no longer be.
    EXPECT_EQ(xv_top_window == w, k.opens) << k.what;
  }
  EXPECT_EQ(panel.main_window->is_open, 1);
}

TEST_F(Panel, ClosingTheGraphBringsTheMainWindowToTheFront) {
  // Front to back: graph, frequency, main; closing the graph alone would leave the
  // frequency window in front.
  xv_open(panel.freq_window);
  open_graph_window(nullptr);
  close_graph_window(nullptr);
  EXPECT_FALSE(panel.graph_window->is_open);
  // The test never closes the frequency window, so the main window can be in front only if the
  // handler put it there.
  EXPECT_EQ(xv_top_window, panel.main_window);
}

}  // namespace
