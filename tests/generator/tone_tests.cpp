// Tone control on a started panel: the FREQ steps with their limits and truncations, the
// level steps, on/off, the multiplier and its lock, the sweep marks, the choice tables and
// the two readout windows.
#include <cstdio>
#include <string>

#include "app/controls.h"
#include "generator/panel.h"
#include "generator/tone.h"
#include "tests/support/panel_fixture.h"

namespace {

std::string shown(float hz) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(hz));
  return text;
}

class Tone : public PanelTest {
 protected:
  static void choose(View* choice, int16_t value, Handler handler) {
    choice->value = value;
    handler(choice);
  }
};

struct FreqCase {
  const char* what;
  float base_freq, freq_step;
  int16_t mult_index;
  const char* presses;   // u: FREQ up, d: FREQ down
  float want_base;
  int16_t want_fnum;
  const char* want_shown;
};

TEST_F(Tone, FreqStepsTruncateAndClamp) {
  const FreqCase cases[] = {
      {"up from start", 440.0f, 1.0f, 2, "u", 441.0f, 578, "440.8"},
      {"up, down: 576.99997 truncates", 440.0f, 1.0f, 2, "ud", 440.0f, 576, "439.2"},
      {"clamp at 765 and 1000", 700.0f, 100.0f, 2, "u", 765.0f, 1000, "762.6"},
      {"clamped, multiplier 6", 700.0f, 100.0f, 7, "u", 765.0f, 1000, "24402.1"},
      {"below 0 lands on 1", 0.0f, 1.0f, 2, "d", 1.0f, 1, "0.8"},
      {"1 down reaches 0 exactly", 1.0f, 1.0f, 2, "d", 0.0f, 0, "0.0"},
      {"a step past 0 from above", 50.0f, 100.0f, 2, "d", 1.0f, 1, "0.8"},
      // 764 Hz is F-number 1001, above the limit FREQ up keeps: the tone may not rise
      {"down at the top keeps the F-number limit", 765.0f, 1.0f, 2, "d", 764.0f, 1000, "762.6"},
      {"down at the top, multiplier 5 (factor 16)", 765.0f, 1.0f, 6, "d", 764.0f, 1000, "12201.0"},
      {"down from just under the top moves", 763.0f, 1.0f, 2, "d", 762.0f, 999, "761.8"},
      {"multiplier 0.5", 440.0f, 10.0f, 1, "u", 450.0f, 590, "225.0"},
  };
  for (const FreqCase& k : cases) {
    SetUp();
    gen.base_freq = k.base_freq;
    gen.freq_step = k.freq_step;
    gen.mult_index = k.mult_index;
    gen.mult_factor = static_cast<float>(1 << k.mult_index) / 4.0f;
    for (const char* p = k.presses; *p; ++p) (*p == 'u' ? freq_up : freq_down)(nullptr);
    EXPECT_EQ(gen.base_freq, k.want_base) << k.what;
    EXPECT_EQ(gen.cur_fnum, k.want_fnum) << k.what;
    EXPECT_EQ(chip_fnum(), k.want_fnum) << k.what;
    EXPECT_EQ(shown(tone_display_hz()), k.want_shown) << k.what;
    TearDown();
  }
}

TEST_F(Tone, FirstFreqUpOpensTheFrequencyWindowAndShowsTheFrequency) {
  ASSERT_FALSE(panel.freq_window->is_open);
  freq_up();
  EXPECT_EQ(xv_top_window, panel.freq_window);
  EXPECT_EQ(panel.freq_window->x, 0);
  EXPECT_EQ(panel.freq_window->y, 350);
  // Digits in the tone-off colour inside the canvas (interior from (18, 373)).
  EXPECT_TRUE(has_colour(readout_colour_tone_off, 18, 373, 344, 469));
  EXPECT_EQ(gen.readout_size, 2);
}

TEST_F(Tone, AGlidingStepKeepsTheToneKeyedOn) {
  tone_on();
  freq_up();
  EXPECT_TRUE(chip_key_on());
  EXPECT_EQ(chip_fnum(), 578);
}

TEST_F(Tone, OnAndOffKeyTheChipAndRecolourTheDigits) {
  tone_on();
  EXPECT_TRUE(chip_key_on());
  EXPECT_EQ(gen.readout_colour, readout_colour_tone_on);
  EXPECT_TRUE(has_colour(readout_colour_tone_on, 18, 373, 344, 469));
  tone_off();
  EXPECT_FALSE(chip_key_on());
  EXPECT_EQ(gen.readout_colour, readout_colour_tone_off);
  EXPECT_FALSE(has_colour(readout_colour_tone_on, 18, 373, 344, 469));
  EXPECT_EQ(shown(tone_display_hz()), "440.0");
}

TEST_F(Tone, SixtyFourLevelDownsReachTheLimit) {
  for (int i = 0; i < 64; ++i) level_down();
  EXPECT_EQ(gen.carrier_atten, 63);
  EXPECT_EQ(gen.modulator_atten, 63);
  EXPECT_EQ(gen.carrier_atten * tone_db_per_step, 47.25f);
  EXPECT_EQ(fm_regs.reg[0x40] & 0x3F, 63);   // modulator of channel 1
  EXPECT_EQ(fm_regs.reg[0x43] & 0x3F, 63);   // carrier
  EXPECT_EQ(xv_top_window, panel.atten_window);

  // One press more changes nothing on the chip but still reloads the voice.
  const int writes = fm_regs.writes[0x43];
  level_down();
  EXPECT_EQ(fm_regs.reg[0x43] & 0x3F, 63);
  EXPECT_GT(fm_regs.writes[0x43], writes);
}

TEST_F(Tone, LevelUpStopsAtNoAttenuation) {
  level_down();
  level_up();
  level_up();
  EXPECT_EQ(gen.carrier_atten, 0);
  EXPECT_EQ(gen.modulator_atten, 0);
  EXPECT_EQ(fm_regs.reg[0x43] & 0x3F, 0);
}

TEST_F(Tone, LevelStepsKeepTheVoiceButItsLevel) {
  level_down();
  EXPECT_EQ(fm_regs.reg[0x23], 0x24);   // carrier characteristic untouched
  EXPECT_EQ(fm_regs.reg[0x63], 0xF0);
  EXPECT_EQ(gen.tone_voice[fm_voice_car_level] & 0x3F, 1);
}

TEST_F(Tone, AttenuationSizeFollowsTheViewWidth) {
  // The window (width 200) gives size 2: rows 21 to 71 of its client area; the canvas
  // (width 178) gives size 1: rows 11 to 35.
  gen.carrier_atten = 8;   // 6.0 dB
  show_attenuation(panel.atten_window);
  const int top = panel.atten_window->client.top, left = panel.atten_window->client.left;
  EXPECT_TRUE(has_colour(tone_atten_colour, left, top + 60, left + 150, top + 71));
  show_attenuation(panel.atten_canvas);
  EXPECT_FALSE(has_colour(tone_atten_colour, left, top + 40, left + 150, top + 71));
  EXPECT_TRUE(has_colour(tone_atten_colour, left, top + 11, left + 150, top + 35));
}

TEST_F(Tone, ReadoutsWaitWhenMemoryIsShort) {
  // Given all but 30000 bytes of the heap taken, a FREQ step still reprograms the chip but
  // the readout's first drawing is skipped.
  ASSERT_NE(mem_alloc(coreleft() - 30000), nullptr);
  show_frequency(panel.freq_window);
  EXPECT_FALSE(panel.freq_window->is_open);
  show_attenuation(panel.atten_window);
  EXPECT_FALSE(panel.atten_window->is_open);
}

TEST_F(Tone, RefusedMultiplierSpringsBackWithItsMessage) {
  mark_sweep_start();
  const uint64_t t0_us = clock_us();
  choose(panel.multiplier_choice, 5, on_multiplier_choice);
  EXPECT_EQ(panel.multiplier_choice->value, 2);
  EXPECT_EQ(gen.mult_index, 2);
  EXPECT_EQ(gen.mult_factor, 1.0f);
  EXPECT_EQ(chip_block(), 2);
  EXPECT_GE(clock_us() - t0_us, 2'000'000u) << "the message stays two seconds";
  EXPECT_LT(clock_us() - t0_us, 2'005'000u);
  EXPECT_EQ(pane_text(panel.message_pane), "SWEEP ONLY WITHIN ONE MULTIPLIER\r\n");
  EXPECT_FALSE(panel.message_window->is_open);
}

TEST_F(Tone, RefusedMultiplierAfterAPrintReportShowsTheMessageWindowsOwnTitle) {
  // Given the message window retitled by an earlier report (printing titles it "print").
  xv_set_title(panel.message_window, "print");
  mark_sweep_start();
  choose(panel.multiplier_choice, 5, on_multiplier_choice);
  EXPECT_STREQ(panel.message_window->name, "help..help");
}

TEST_F(Tone, MultiplierChangeAcceptedOnceTheMarksAreCleared) {
  mark_sweep_start();
  // The end of a sweep clears the marks and the lock.
  sweep.sweep_start_set = sweep.sweep_stop_set = 0;
  gen.mult_unlocked = 1;
  choose(panel.multiplier_choice, 5, on_multiplier_choice);
  EXPECT_EQ(gen.mult_index, 5);
  EXPECT_EQ(gen.prev_mult_index, 5);
  EXPECT_EQ(gen.mult_factor, 8.0f);
  EXPECT_EQ(chip_block(), 5);
  EXPECT_EQ(gen.cur_fnum, 577);   // whole octaves: the F-number stays
  EXPECT_EQ(shown(tone_display_hz()), "3520.0");
}

struct MarkCase {
  const char* marks;   // s: SWEEP start, t: SWEEP stop
  int16_t start_set, stop_set;
};

TEST_F(Tone, EveryMarkKeepsTheLockOfTheFirst) {
  const MarkCase cases[] = {{"s", 1, 0}, {"t", 0, 1}, {"st", 1, 1}, {"ts", 1, 1}, {"ss", 1, 0}};
  for (const MarkCase& k : cases) {
    SetUp();
    for (const char* m = k.marks; *m; ++m) {
      (*m == 's' ? mark_sweep_start : mark_sweep_stop)(nullptr);
    }
    EXPECT_EQ(gen.mult_unlocked, 0) << k.marks;
    EXPECT_EQ(sweep.sweep_start_set, k.start_set) << k.marks;
    EXPECT_EQ(sweep.sweep_stop_set, k.stop_set) << k.marks;
    TearDown();
  }
}

TEST_F(Tone, SecondStartMarkMovesTheStart) {
  mark_sweep_start();
  freq_up();
  mark_sweep_start();
  EXPECT_EQ(sweep.sweep_start_fnum, 578);
  EXPECT_EQ(sweep.sweep_stop_fnum, 577);
}

// The flash lasts the documented half second: the mark's drawing and its writes to the chip
// cost well under 5 ms of clock time on top.
TEST_F(Tone, MarkFlashesForHalfASecondAndRestoresTheColour) {
  tone_on();
  const uint64_t t0_us = clock_us();
  mark_sweep_stop();
  const uint64_t elapsed_us = clock_us() - t0_us;
  EXPECT_GE(elapsed_us, 500'000u);
  EXPECT_LT(elapsed_us, 505'000u);
  EXPECT_EQ(gen.readout_colour, readout_colour_tone_on);
  EXPECT_TRUE(has_colour(readout_colour_tone_on, 18, 373, 344, 469));
  EXPECT_FALSE(has_colour(tone_stop_flash_colour, 18, 373, 344, 469));
}

TEST_F(Tone, SweeptimeTimesItsUnit) {
  choose(panel.sweeptime_choice, 6, on_sweeptime_choice);      // "5"
  choose(panel.sweeptimex_choice, 7, on_sweeptimex_choice);    // "20"
  EXPECT_EQ(sweep.step_delay_ms, 100);
  choose(panel.sweeptimex_choice, 9, on_sweeptimex_choice);    // "100"
  EXPECT_EQ(sweep.step_delay_ms, 500);
  EXPECT_EQ(panel.sweeptime_choice->value, 6);
  choose(panel.sweeptimex_choice, 10, on_sweeptimex_choice);   // "1000"
  choose(panel.sweeptime_choice, 10, on_sweeptime_choice);     // "9"
  EXPECT_EQ(sweep.step_delay_ms, 9000);
  choose(panel.sweeptime_choice, 1, on_sweeptime_choice);      // "0"
  EXPECT_EQ(sweep.step_delay_ms, 0);
}

struct TableCase {
  const char* what;
  Handler handler;
  int16_t value;
  float want;   // the state the handler writes, read back by `read`
  float (*read)();
};

float fs() { return gen.freq_step; }
float burst_on() { return sweep.burst_on_time; }
float burst_off() { return sweep.burst_off_time; }
float lin_log() { return sweep.sweep_log; }
float gracor() { return corr.corr_on; }
float unit() { return sweep.step_delay_unit; }

TEST_F(Tone, ChoiceTablesMapValuesAndIgnoreValuesOutside) {
  const TableCase cases[] = {
      {"FS 1", on_fs_choice, 1, 1.0f, fs},          {"FS 100", on_fs_choice, 6, 100.0f, fs},
      {"FS 0", on_fs_choice, 0, 1.0f, fs},          {"FS 7", on_fs_choice, 7, 1.0f, fs},
      {"burst on 5S", on_burst_on_choice, 7, 500.0f, burst_on},
      {"burst on 10", on_burst_on_choice, 1, 1.0f, burst_on},
      {"burst on 8", on_burst_on_choice, 8, 0.0f, burst_on},
      {"burst off 1S", on_burst_off_choice, 6, 100.0f, burst_off},
      {"burst off 0", on_burst_off_choice, 0, 0.0f, burst_off},
      {"log", on_lin_log_choice, 2, 1.0f, lin_log}, {"LIN", on_lin_log_choice, 1, 0.0f, lin_log},
      {"LIN/log 3", on_lin_log_choice, 3, 0.0f, lin_log},
      {"Cor", on_gracor_choice, 2, 1.0f, gracor},   {"Nor", on_gracor_choice, 1, 0.0f, gracor},
      {"GraCor other", on_gracor_choice, 5, 1.0f, gracor},
      {"unit 1000", on_sweeptimex_choice, 10, 1000.0f, unit},
      {"unit 11", on_sweeptimex_choice, 11, 1.0f, unit},
  };
  for (const TableCase& k : cases) {
    gen_reset();
    build_panel();   // fresh handles for the sweeptime choice the unit handler reads
    View choice{};
    choice.value = k.value;
    k.handler(&choice);
    EXPECT_EQ(k.read(), k.want) << k.what;
  }
}

TEST_F(Tone, WaveformSetsBothOperatorsAndAlwaysReloads) {
  choose(panel.waveform_choice, 3, on_waveform_choice);   // WAVE2
  EXPECT_EQ(fm_regs.reg[0xE0], 2);
  EXPECT_EQ(fm_regs.reg[0xE3], 2);
  const int writes = fm_regs.writes[0xE3];
  choose(panel.waveform_choice, 9, on_waveform_choice);
  EXPECT_EQ(fm_regs.reg[0xE3], 2);
  EXPECT_GT(fm_regs.writes[0xE3], writes);
}

TEST_F(Tone, ReferenceFrequencyIsTheOneShown) {
  freq_up();
  set_ref_freq();
  EXPECT_EQ(corr.ref_freq, tone_display_hz());
  EXPECT_EQ(shown(corr.ref_freq), "440.8");
  // After the white flash the digits are back in the readout colour.
  EXPECT_FALSE(has_colour(tone_ref_colour, 18, 373, 344, 469));
  EXPECT_TRUE(has_colour(gen.readout_colour, 18, 373, 344, 469));
}

}  // namespace
