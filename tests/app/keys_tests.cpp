// The keyboard commands on a started panel: each key of the command table as the event loop
// hands it to the hook (the key code made from the key's BIOS character and scan code), with
// what it changes in the program's state, on the chip and on the screen; the keys' own
// algorithms (Enter's memory, the multiplier keys and their refusal, the FS steps, F8); the
// help window; and the codes that must never match.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bgi/surface.h"
#include "generator/help.h"
#include "app/keys.h"
#include "generator/panel.h"
#include "generator/tone.h"
#include "tests/support/panel_fixture.h"
#include "runtime/settings.h"
#include "pointer/pointer.h"

namespace {

// The help text as the user reads it: 22 lines, 375 characters.
const std::string help_literal =
    "F1 help\r\nF2 Sweepstart\r\nF3 Sweepstop\r\nF4 SweepGo\r\nF5 SweepGo ShowFrequency\r\n"
    "F6 Print Graph\r\nF7 REFcorsweep\r\nF8 Cor on/off\r\nF9 GraphWindow\r\nF10 Sweepgraf\r\n"
    "ArrowUp Fre up\r\nArrowDown Fre down\r\nArrowleft/right FS1..100\r\n ~...6  Multiplier\r\n"
    " +/- level\r\nEnter  On/Off\r\nto stop Sweep or Burst :any key\r\nEsc CloseWindow\r\n"
    "AltF Reffreq\r\nAltM MultiGraph\r\nAltS ResetMultiGraph\r\nAltX Stop";

class Keys : public PanelTest {
 protected:
  // The event code of a key as the loop makes it: the character code, or for an extended key
  // (character 0) 2000 plus the scan code.
  static int16_t code_of(const std::string& name) {
    PcKey key{};
    EXPECT_TRUE(kbd_key_by_name(name, &key)) << name;
    return static_cast<int16_t>(key.ascii != 0 ? key.ascii : 2000 + key.scan);
  }
  // Keys named as in a script ("Enter Enter", "F1", "4"), each handed to the hook in turn.
  static void press(const std::string& names) {
    std::istringstream in(names);
    for (std::string name; in >> name;) {
      xv_event = code_of(name);
      app_key_handler();
    }
  }
  // Whether a choice shows the item pushed in: the top-left inner pixel of the item's box
  // (window 5 + x + label width + the boxes before it) has the pressed fill.
  static bool pushed_in(const View* c, int item) {
    int left = 5 + c->x + static_cast<int>(std::strlen(c->name)) * 8 + 4;
    for (int i = 0; i < item - 1; ++i) left += static_cast<int>(std::strlen(c->items[i])) * 8 + 5;
    return pixel(left + 1, 22 + c->y + 1) == xv_pressed_colour;
  }
  static int carrier_level() { return fm_regs.reg[0x43] & 0x3F; }   // channel 1's carrier
  static std::vector<uint8_t> screen() {
    return std::vector<uint8_t>(gfx_pixels(), gfx_pixels() + gfx_width * gfx_height);
  }
};

struct KeyCase {
  const char* keys;
  std::function<void()> before;   // may be empty
  std::function<void()> check;
};

TEST_F(Keys, EachCommandKeyReachesItsCommand) {
  const KeyCase cases[] = {
      {"Enter", {}, [] { EXPECT_TRUE(chip_key_on()); EXPECT_EQ(gen.readout_colour, 12); }},
      {"-", {}, [] { EXPECT_EQ(gen.carrier_atten, 1); EXPECT_EQ(gen.modulator_atten, 1); }},
      {"- - +", {}, [] { EXPECT_EQ(gen.carrier_atten, 1); }},
      {"Up", {}, [] { EXPECT_EQ(gen.cur_fnum, 578); EXPECT_EQ(chip_fnum(), 578); }},
      // 440 * 1.3113636 = 576.99997 truncates.
      {"Up Down", {}, [] { EXPECT_EQ(gen.cur_fnum, 576); EXPECT_EQ(chip_fnum(), 576); }},
      {"Right", {}, [] { EXPECT_EQ(gen.freq_step, 2.0f); }},
      {"Right Right Right Left", {}, [] { EXPECT_EQ(gen.freq_step, 5.0f); }},
      {"F2", {},
       [] {
         EXPECT_EQ(sweep.sweep_start_set, 1);
         EXPECT_EQ(sweep.sweep_start_fnum, 577);
         EXPECT_EQ(gen.mult_unlocked, 0);
       }},
      {"Up F3", {},
       [] {
         EXPECT_EQ(sweep.sweep_stop_set, 1);
         EXPECT_EQ(sweep.sweep_stop_fnum, 578);
         EXPECT_EQ(gen.mult_unlocked, 0);
       }},
      {"F8", {}, [] { EXPECT_EQ(corr.corr_on, 1); EXPECT_EQ(panel.gracor_choice->value, 2); }},
      {"F8 F8", {}, [] { EXPECT_EQ(corr.corr_on, 0); EXPECT_EQ(panel.gracor_choice->value, 1); }},
      {"F9", {}, [] { EXPECT_EQ(xv_top_window, panel.graph_window); }},
      {"Alt-P", {}, [] { EXPECT_EQ(xv_top_window, panel.pcx_window); }},
      {"Alt-S", [] { sweep.curve_index = 3; }, [] { EXPECT_EQ(sweep.curve_index, 0); }},
      // F-number 578 shows 578 / (577 / 440) = 440.76 Hz.
      {"Up Alt-F", {}, [] { EXPECT_NEAR(corr.ref_freq, 440.76f, 0.01f); }},
      {"F1", {}, [] { EXPECT_EQ(xv_top_window, panel.help_window); }},
      {"F9 Esc", {}, [] { EXPECT_FALSE(panel.graph_window->is_open); }},
  };
  for (const KeyCase& k : cases) {
    SCOPED_TRACE(k.keys);
    SetUp();
    if (k.before) k.before();
    press(k.keys);
    k.check();
    TearDown();
  }
}

TEST_F(Keys, MultiplierKeysPickTheirItemAndTheChipsBlock) {
  struct Case {
    const char* key;
    int16_t item;
    float factor;
  };
  const Case cases[] = {{"`", 1, 0.5f}, {"1", 2, 1.0f}, {"2", 3, 2.0f}, {"3", 4, 4.0f},
                        {"4", 5, 8.0f}, {"5", 6, 16.0f}, {"6", 7, 32.0f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.key);
    SetUp();
    if (k.item == 2) press("4");   // come back to "1" from elsewhere
    press(k.key);
    EXPECT_EQ(panel.multiplier_choice->value, k.item);
    EXPECT_EQ(gen.mult_index, k.item);
    EXPECT_EQ(gen.mult_factor, k.factor);
    EXPECT_EQ(chip_block(), k.item);
    EXPECT_EQ(xv_top_window, panel.main_window);
    EXPECT_TRUE(pushed_in(panel.multiplier_choice, k.item));
    EXPECT_EQ(pushed_in(panel.multiplier_choice, 2), k.item == 2);
    TearDown();
  }
}

TEST_F(Keys, AMultiplierKeyAfterSweepStartIsRefused) {
  press("F2");
  const uint32_t t0 = clock_ms();
  press("4");
  EXPECT_EQ(clock_ms() - t0, 2000u);   // the refusal's message stays 2 s
  EXPECT_EQ(pane_text(panel.message_pane), "SWEEP ONLY WITHIN ONE MULTIPLIER\r\n");
  EXPECT_FALSE(panel.message_window->is_open);
  EXPECT_EQ(panel.multiplier_choice->value, 2);
  EXPECT_EQ(gen.mult_index, 2);
  EXPECT_EQ(chip_block(), 2);
  EXPECT_TRUE(pushed_in(panel.multiplier_choice, 2));
  EXPECT_FALSE(pushed_in(panel.multiplier_choice, 5));
}

TEST_F(Keys, EnterKeepsItsOwnMemoryOfTheTone) {
  press("Enter");
  EXPECT_TRUE(chip_key_on());
  press("Enter");
  EXPECT_FALSE(chip_key_on());
  EXPECT_EQ(gen.readout_colour, 10);
  // " ON" does not touch Enter's memory: the next Enter switches on again, the one after off.
  tone_on();
  press("Enter");
  EXPECT_TRUE(chip_key_on());
  EXPECT_EQ(gen.enter_on, 1);
  press("Enter");
  EXPECT_FALSE(chip_key_on());
}

TEST_F(Keys, LeftAndRightStopAtTheEndsOfFs) {
  const float steps[] = {1, 2, 5, 10, 20, 100};
  press("Left");
  EXPECT_EQ(panel.fs_choice->value, 1);
  EXPECT_EQ(gen.freq_step, 1.0f);
  for (int i = 1; i <= 6; ++i) {
    press("Right");
    const int item = i < 6 ? i + 1 : 6;
    EXPECT_EQ(panel.fs_choice->value, item) << "Right x" << i;
    EXPECT_EQ(gen.freq_step, steps[item - 1]) << "Right x" << i;
  }
  EXPECT_TRUE(pushed_in(panel.fs_choice, 6));
  EXPECT_FALSE(pushed_in(panel.fs_choice, 5));
  EXPECT_FALSE(pushed_in(panel.fs_choice, 1));
  EXPECT_EQ(xv_top_window, panel.main_window);
}

TEST_F(Keys, F8ShowsTheNewItemInTheMainWindow) {
  press("F8");
  EXPECT_TRUE(pushed_in(panel.gracor_choice, 2));
  EXPECT_FALSE(pushed_in(panel.gracor_choice, 1));
  // The main window in front of the graph: the send-back puts the graph in front, yet the
  // choice is drawn in the main window, raised again, and nothing is drawn into the graph.
  press("F9");
  const std::vector<uint8_t> graph_shown = screen();
  xv_open(panel.main_window);
  press("F8");
  EXPECT_EQ(corr.corr_on, 0);
  EXPECT_EQ(xv_top_window, panel.main_window);
  EXPECT_TRUE(pushed_in(panel.gracor_choice, 1));
  EXPECT_FALSE(pushed_in(panel.gracor_choice, 2));
  press("F9");
  EXPECT_EQ(screen(), graph_shown) << "the graph came back as it was";
}

TEST_F(Keys, EscClosesTheFrontWindowButNeverTheMainWindow) {
  // Only the main window is open: nothing changes.
  const std::vector<uint8_t> start = screen();
  press("Esc");
  EXPECT_EQ(xv_top_window, panel.main_window);
  EXPECT_EQ(panel.main_window->is_open, 1);
  EXPECT_EQ(screen(), start);
  // The graph in front: it closes and the main window shows again as it was.
  press("F9");
  EXPECT_NE(screen(), start);
  press("Esc");
  EXPECT_FALSE(panel.graph_window->is_open);
  EXPECT_EQ(xv_top_window, panel.main_window);
  EXPECT_EQ(screen(), start);
}

TEST_F(Keys, F1ShowsTheHelpTextOnce) {
  press("F1");
  ASSERT_EQ(xv_top_window, panel.help_window);
  EXPECT_EQ(panel.help_window->x, 300);
  EXPECT_EQ(panel.help_window->y, 20);
  EXPECT_EQ(help_literal.size(), 375u);
  EXPECT_EQ(pane_text(panel.help_pane), help_literal);
  EXPECT_EQ(gen.help_pending, 0);
  // F1 with the help in front does nothing, not even a redraw.
  const std::vector<uint8_t> shown = screen();
  press("F1");
  EXPECT_EQ(screen(), shown);
  // Covered by the graph, F1 brings it to the front; closed with "-", F1 opens it again;
  // the pane keeps the text, printed only the first time.
  press("F9");
  press("F1");
  EXPECT_EQ(xv_top_window, panel.help_window);
  close_help_window(nullptr);
  EXPECT_FALSE(panel.help_window->is_open);
  press("F1");
  EXPECT_EQ(xv_top_window, panel.help_window);
  EXPECT_EQ(pane_text(panel.help_pane), help_literal);
  EXPECT_STREQ(panel.help_window->name, "help");
}

TEST_F(Keys, OtherCodesChangeNothing) {
  // Pointer events (moves and every button change, all below 2000), the tilde on the back
  // quote's key, and keys near the table's own.
  std::vector<int16_t> codes = {XV_EVENT_MOVE, XV_EVENT_DRAG, '~', '=', '0', '7', 'a', 'A',
                                2024, 2026, 2058, 2069, 2073, 2076, 2079};
  for (int old_buttons = 0; old_buttons < 8; ++old_buttons)
    for (int new_buttons = 0; new_buttons < 8; ++new_buttons)
      if (old_buttons != new_buttons)
        codes.push_back(static_cast<int16_t>(XV_EVENT_BUTTONS + 10 * old_buttons + new_buttons));
  const std::vector<uint8_t> screen_before = screen();
  const auto regs_before = fm_regs.reg;
  const uint32_t t0 = clock_ms();
  for (int16_t code : codes) {
    xv_event = code;
    app_key_handler();
  }
  EXPECT_EQ(screen(), screen_before);
  EXPECT_EQ(fm_regs.reg, regs_before);
  EXPECT_EQ(clock_ms(), t0);
  EXPECT_EQ(xv_top_window, panel.main_window);
  EXPECT_EQ(panel.multiplier_choice->value, 2);
  EXPECT_EQ(gen.mult_index, 2);
  EXPECT_EQ(gen.enter_on, 0);
}

using KeysDeathTest = Keys;

uint32_t alt_x_ms = 0;

// Alt-X silences the chip, shows the title screen for its 3 s (and the chip's reset writes take
// a few ms of clock time) and ends with status 0; the chip and the clock are read at the exit.
TEST_F(KeysDeathTest, AltXStopsTheToneShowsTheTitleAndEndsWithStatusZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        settings.display = DisplayMode::window;   // the title stays off the test's output
        press("Enter");
        alt_x_ms = clock_ms();
        std::atexit([] {
          std::fprintf(stderr, "key %s after %u ms\n", chip_key_on() ? "on" : "off",
                       static_cast<unsigned>(clock_ms() - alt_x_ms));
        });
        press("Alt-X");
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "^key off after 30[0-9][0-9] ms\n$");
}

}  // namespace
