// The sweep engine on a started panel: the stepping rules, the buffer layout of the recording
// sweeps, the multigraph columns and colours, the correction sweep and its table, the memory
// check and the empty range. The line input is a stand-in whose level follows the F-number the
// chip holds, so that every stored byte says which F-number it was measured at; the curves
// of a real chain come from the virtual bench.
#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/burst.h"
#include "generator/panel.h"
#include "analysis/sweep.h"
#include "analysis/measure.h"
#include "generator/tone.h"
#include "tests/support/panel_fixture.h"
#include "testbench/card.h"
#include "runtime/script.h"
#include "runtime/session.h"
#include "drivers/dsp.h"
#include "tests/support/test_paths.h"

namespace {

// One write of channel 1's key-on register: the clock time, the F-number and the key bit.
struct KeyWrite {
  uint64_t us;
  int fnum;
  bool on;
};

std::vector<KeyWrite> key_log;
std::string freq_title_keyed_on;   // the frequency window's title at the last key-on write
int dsp_offset = 0;   // added to every level the stand-in reports

int chip_fnum_now() { return fm_regs.reg[0xA0] | (fm_regs.reg[0xB0] & 3) << 8; }

void logging_fm_write(uint16_t port, uint8_t value) {
  fm_regs_write(port, value);
  if (port == 0x389 && fm_regs.selected == 0xB0) {
    key_log.push_back({clock_us(), chip_fnum_now(), (value & 0x20) != 0});
    if ((value & 0x20) != 0 && panel.freq_window != nullptr) freq_title_keyed_on = panel.freq_window->name;
  }
}

bool smooth = false;  // levels that rise slowly, for passes long enough for the jump check
int zero_at = -1;     // an F-number that reads 0

// The level the stand-in line input shows for an F-number: distinct for neighbours in short
// passes (at most 11 points, where the jump check is off); in smooth mode one level more every
// 5 F-numbers, which the jump check keeps. Never near 255.
int level_with(int fnum, int offset) {
  if (fnum == zero_at) return 0;
  return (smooth ? 20 + fnum / 5 : 20 + (fnum * 7) % 200) + offset;
}
int level_of(int fnum) { return level_with(fnum, dsp_offset); }

// A DSP that is never busy and always holds the level of the chip's present F-number.
uint8_t fnum_dsp_read(uint16_t port) {
  if (port == dsp_data_port) return static_cast<uint8_t>(level_of(chip_fnum_now()));
  return port == dsp_read_status_port ? 0xFF : 0x7F;
}
void fnum_dsp_write(uint16_t, uint8_t) {}

class Sweep : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    key_log.clear();
    dsp_offset = 0;
    smooth = false;
    zero_at = -1;
    port_register(0x388, 2, fm_regs_read, logging_fm_write);
    port_register(0x22A, 5, fnum_dsp_read, fnum_dsp_write);
    script_path_ = test_temp_path("sweep-script.txt");
  }
  void TearDown() override {
    std::filesystem::remove(script_path_);
    PanelTest::TearDown();
  }
  // A key press that falls due after `ms` of clock time from now.
  void key_after(unsigned ms) {
    std::ofstream(script_path_) << "wait " << ms << "\nkey Space\n";
    std::string error;
    ASSERT_TRUE(script_load(script_path_, &error)) << error;
  }
  static void set_range(int16_t start, int16_t stop, int16_t log = 0) {
    sweep.sweep_start_fnum = start;
    sweep.sweep_stop_fnum = stop;
    sweep.sweep_log = log;
  }
  // The F-numbers played while the tone was keyed on, each held note once.
  static std::vector<int> played() {
    std::vector<int> out;
    for (const KeyWrite& w : key_log)
      if (w.on && (out.empty() || out.back() != w.fnum)) out.push_back(w.fnum);
    return out;
  }
  static int stored(int point, int curve) {
    return sweep.sweep_buffer[point * gen_sweep_curves + curve];
  }
  std::string script_path_;
};

struct StepCase {
  const char* what;
  int16_t start, stop, log;
  std::vector<int> first;   // the first F-numbers played, in order
};

TEST_F(Sweep, StepsThroughTheRangeAndWrapsBeforeTheStop) {
  const StepCase cases[] = {
      {"rising LIN", 100, 103, 0, {100, 101, 102, 100, 101, 102, 100}},
      // 100, 105.0, 110.25, 115.76, 121.55, 127.63, 134.01, 140.71, 147.75
      {"rising log", 100, 150, 1, {100, 105, 110, 115, 121, 127, 134, 140, 147, 100, 105}},
      {"falling LIN", 103, 100, 0, {103, 102, 101, 103, 102, 101, 103}},
      // 200, 190.48, 181.41, 172.77, 164.54, 156.71; 149.24 is below the stop
      {"falling log", 200, 150, 1, {200, 190, 181, 172, 164, 156, 200, 190}},
  };
  for (const StepCase& c : cases) {
    key_log.clear();
    set_range(c.start, c.stop, c.log);
    key_after(34);
    sweep_go();
    const std::vector<int> got = played();
    ASSERT_GE(got.size(), c.first.size()) << c.what;
    EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + c.first.size()), c.first) << c.what;
    for (int f : got) EXPECT_NE(f, c.stop) << c.what << ": the stop is never played";
    EXPECT_FALSE(chip_key_on()) << c.what << ": the tone is off after the sweep";
    EXPECT_EQ(kbd_buffered(), 1) << c.what << ": the key stays for the event loop";
    kbd_reset();
  }
}

TEST_F(Sweep, EachStepHoldsTheStepTime) {
  set_range(100, 110);
  sweep.step_delay_ms = 20;
  key_after(200);
  sweep_go();
  // The first note's F-number is written, then held for the step time before the next one.
  std::vector<uint64_t> changes;
  for (size_t i = 1; i < key_log.size(); ++i)
    if (key_log[i].on && key_log[i].fnum != key_log[i - 1].fnum) changes.push_back(key_log[i].us);
  ASSERT_GE(changes.size(), 5u);
  for (size_t i = 1; i < changes.size(); ++i)
    EXPECT_NEAR(static_cast<double>(changes[i] - changes[i - 1]), 20000.0, 200.0) << i;
}

TEST_F(Sweep, EndOfASweepClearsTheMarksAndTheLock) {
  set_range(100, 105);
  sweep.sweep_start_set = sweep.sweep_stop_set = 1;
  gen.mult_unlocked = 0;
  gen.readout_colour = readout_colour_tone_on;
  key_after(10);
  sweep_go();
  EXPECT_EQ(sweep.sweep_start_set, 0);
  EXPECT_EQ(sweep.sweep_stop_set, 0);
  EXPECT_EQ(gen.mult_unlocked, 1);
  EXPECT_EQ(gen.readout_colour, 10);
  EXPECT_FALSE(panel.startstop_window->is_open);
  EXPECT_TRUE(panel.freq_window->is_open) << "sweep_go shows the frequency window again";
  EXPECT_EQ(gen.cur_fnum, 577) << "sweep_go leaves the tone's F-number as it was";
}

TEST_F(Sweep, ShowSweepKeepsTheLastFrequencyShown) {
  set_range(200, 300);
  key_after(30);
  sweep_go_show();
  const std::vector<int> got = played();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(gen.cur_fnum, got.back());
  EXPECT_EQ(freq_title_keyed_on, "frequentie") << "the title while the sweep runs";
  EXPECT_TRUE(panel.freq_window->is_open);
  EXPECT_EQ(chip_fnum(), got.back()) << "the tone stays at the last frequency shown";
  EXPECT_STREQ(panel.freq_window->name, "frequency");
}

TEST_F(Sweep, EmptyRangeOnlyClearsTheMarks) {
  using Routine = void (*)(View*);
  for (Routine routine : {Routine{sweep_go}, Routine{sweep_go_show}, Routine{sweep_graph}}) {
    key_log.clear();
    set_range(300, 300);
    sweep.sweep_start_set = sweep.sweep_stop_set = 1;
    gen.mult_unlocked = 0;
    routine(nullptr);
    EXPECT_TRUE(key_log.empty());
    EXPECT_EQ(sweep.sweep_start_set + sweep.sweep_stop_set, 0);
    EXPECT_EQ(gen.mult_unlocked, 1);
  }
  // The multigraph sweep leaves the marks and the curve count alone.
  sweep.sweep_start_set = 1;
  gen.mult_unlocked = 0;
  sweep.curve_index = 3;
  sweep_multi();
  EXPECT_EQ(sweep.sweep_start_set, 1);
  EXPECT_EQ(gen.mult_unlocked, 0);
  EXPECT_EQ(sweep.curve_index, 3);
}

TEST_F(Sweep, WithoutMemoryNoSweepStarts) {
  void* hog = mem_alloc(coreleft() - 20000);
  ASSERT_NE(hog, nullptr);
  set_range(100, 110);
  using Routine = void (*)(View*);
  for (Routine routine : {Routine{sweep_go}, Routine{sweep_go_show}, Routine{sweep_graph},
                          Routine{sweep_multi}, Routine{ref_sweep}})
    routine(nullptr);
  EXPECT_TRUE(key_log.empty()) << "the tone is not touched";
  EXPECT_EQ(sweep.sweep_start_fnum, 100) << "the range is not touched";
  EXPECT_EQ(sweep.curve_index, 1) << "sweep_graph sets 0; the refused sweep_multi still counts";
  EXPECT_NE(pane_text(panel.message_pane).find("te weinig geheugen !! \r\n"), std::string::npos);
  mem_free(hog);
}

// Point p holds F-number start + p (rising) or start - p (falling) in every pass. A sweep
// stopped within its second pass still holds the whole range: the points the pass reached and
// the first pass's rest. Stopped in its first pass it holds the points measured; the buffer's
// other points are untouched. The last note set is never measured: the key came after it.
TEST_F(Sweep, RecordedSweepKeepsEveryPointOfTheRange) {
  const struct {
    const char* what;
    int16_t start, stop;
    unsigned key_ms;
    int want_count;   // 0: every point measured
  } cases[] = {
      {"rising, stopped in pass 2", 100, 106, 32, 6},
      {"falling, stopped in pass 2", 106, 100, 34, 6},
      {"rising, stopped in pass 1", 100, 150, 40, 0},
      {"falling, stopped in pass 1", 150, 100, 40, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    key_log.clear();
    sweep.sweep_buffer.fill(0xEE);
    set_range(c.start, c.stop);
    key_after(c.key_ms);
    sweep_graph();
    kbd_reset();
    const std::vector<int> notes = played();
    const int span = std::abs(c.stop - c.start);
    const int measured = static_cast<int>(notes.size()) - 1;
    if (c.want_count != 0) {
      ASSERT_GT(measured, span) << "into the second pass";
    } else {
      ASSERT_LT(measured, span) << "within the first pass";
    }
    const int count = c.want_count != 0 ? c.want_count : measured;
    EXPECT_EQ(sweep.point_count, count);
    const int dir = c.stop > c.start ? 1 : -1;
    for (int p = 0; p < count; ++p) EXPECT_EQ(stored(p, 0), level_of(c.start + dir * p)) << p;
    for (int p = count; p <= span; ++p) EXPECT_EQ(stored(p, 0), 0xEE) << "untouched, " << p;
    for (int c2 = 1; c2 < 7; ++c2) EXPECT_EQ(stored(0, c2), 0xEE) << "only curve 0 is written";
    EXPECT_EQ(sweep.curve_index, 0);
    EXPECT_EQ(meas.corr_index, 1);
  }
}

// The whole scale, F-numbers 1 to 1000, fills the buffer: 1000 points, the graph uses them all.
TEST_F(Sweep, TheWholeScaleFillsTheBuffer) {
  smooth = true;
  set_range(1, 1000);
  sweep.step_delay_ms = 0;
  kbd_push({' ', 0x39});
  sweep_multi();
  EXPECT_EQ(sweep.point_count, 1000);
  EXPECT_EQ(stored(0, 0), level_of(1));
  EXPECT_EQ(stored(999, 0), level_of(1000));
}

TEST_F(Sweep, APassLongerThanTheBufferGoesOnAtPointOne) {
  smooth = true;
  set_range(0, 1023);   // 1024 points a pass
  sweep.step_delay_ms = 0;
  kbd_push({' ', 0x39});
  sweep_multi();
  // Points 0..999 hold F-numbers 0..999; F-numbers 1000..1023 overwrite points 1..24.
  EXPECT_EQ(sweep.point_count, 1000) << "every point of the buffer holds a level of the pass";
  EXPECT_EQ(stored(0, 0), level_of(0));
  EXPECT_EQ(stored(1, 0), level_of(1000));
  EXPECT_EQ(stored(24, 0), level_of(1023));
  EXPECT_EQ(stored(25, 0), level_of(25));
  EXPECT_EQ(stored(999, 0), level_of(999));
}

// After the sweeps that play the range and leave cur_fnum alone, the chip holds the tone's
// F-number again, keyed off: the next key-on plays what the readout shows.
TEST_F(Sweep, AfterASweepTheChipHoldsTheTonesFNumber) {
  using Routine = void (*)(View*);
  const struct { const char* what; Routine routine; } cases[] = {
      {"SWEEP GO", sweep_go}, {"SweepGra", sweep_graph}, {"SweepMul", sweep_multi}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    key_log.clear();
    gen.cur_fnum = 580;
    set_range(577, 580);
    key_after(40);
    c.routine(nullptr);
    kbd_reset();
    ASSERT_GT(played().size(), 3u);
    EXPECT_EQ(chip_fnum(), 580);
    EXPECT_EQ(chip_block(), 2);
    EXPECT_FALSE(chip_key_on());
    EXPECT_EQ(gen.cur_fnum, 580);
  }
}

TEST_F(Sweep, MultigraphFillsCurvesZeroToSixAndWraps) {
  set_range(300, 310);
  kbd_push({' ', 0x39});   // one key: every multigraph sweep runs exactly one pass
  for (int c = 0; c < 7; ++c) {
    dsp_offset = 3 * c;
    sweep_multi();
    EXPECT_EQ(sweep.curve_index, c + 1);
    EXPECT_EQ(sweep.point_count, 11);
    char title[16];
    std::snprintf(title, sizeof title, "Sweep %d", c + 1);
    EXPECT_STREQ(panel.sweepgraf_window->name, title);
    const View* w = panel.sweepgraf_window;
    EXPECT_TRUE(has_colour(9 + c, w->x + 18, w->y + 23, w->x + 440, w->y + w->height - 6))
        << "curve " << c << " drawn live in colour " << 9 + c;
    if (c > 0) {
      EXPECT_FALSE(has_colour(8 + c, w->x + 18, w->y + 23, w->x + 440, w->y + w->height - 6))
          << "the canvas is cleared for each curve";
    }
  }
  for (int c = 0; c < 7; ++c)
    for (int p = 0; p <= 10; ++p) EXPECT_EQ(stored(p, c), level_with(300 + p, 3 * c)) << c;
  dsp_offset = 50;
  sweep_multi();
  EXPECT_EQ(sweep.curve_index, 1) << "the eighth sweep records into curve 0 again";
  EXPECT_STREQ(panel.sweepgraf_window->name, "Sweep 1");
  EXPECT_EQ(stored(4, 0), level_with(304, 50));
  EXPECT_EQ(stored(4, 1), level_with(304, 3)) << "curve 1 is kept";
}

TEST_F(Sweep, CorrectionSweepMeasuresOnePassAtBlockSeven) {
  smooth = true;
  corr.corr_on = 1;
  panel.gracor_choice->value = 2;
  gen.cur_fnum = 600;
  ref_sweep();
  EXPECT_EQ(sweep.point_count, 998);
  EXPECT_EQ(sweep.sweep_start_fnum, 1);
  EXPECT_EQ(sweep.sweep_stop_fnum, 999);
  EXPECT_EQ(corr.corr_on, 0);
  EXPECT_EQ(panel.gracor_choice->value, 1);
  const std::vector<int> got = played();
  ASSERT_EQ(got.size(), 998u);
  EXPECT_EQ(got.front(), 1);
  EXPECT_EQ(got.back(), 998);
  for (int p = 0; p < 998; ++p) ASSERT_EQ(stored(p, 0), level_of(p + 1)) << p;
  // Afterwards the chip is back at the tone's F-number and block, keyed off.
  EXPECT_EQ(chip_fnum(), 600);
  EXPECT_EQ(chip_block(), 2);
  EXPECT_FALSE(chip_key_on());
}

TEST_F(Sweep, CorrectionTableDividesTheReferenceLevelByEachLevel) {
  struct Case { float ref_freq; int ref_fnum; };
  // The reference F-number at block 7 is trunc(ref_freq / 32 * 1.3113636): 500 Hz is 20; beyond
  // the last one measured (998) the last, below the first (1) the first.
  const Case cases[] = {{500.0f, 20}, {30000.0f, 998}, {24000.0f, 983}, {0.0f, 1}};
  smooth = true;
  for (const Case& c : cases) {
    corr.ref_freq = c.ref_freq;
    corr.corr_table.fill(1.0f);
    ref_sweep();
    const float ref = static_cast<float>(level_of(c.ref_fnum));
    // Entry i divides by the level measured at F-number i, entry 998 included.
    for (int i : {1, 2, 500, 997, 998})
      EXPECT_FLOAT_EQ(corr.corr_table[i], ref / static_cast<float>(level_of(i)))
          << c.ref_freq << " Hz, entry " << i;
    EXPECT_EQ(corr.corr_table[0], 1.0f) << "entry 0 keeps its value";
    EXPECT_EQ(corr.corr_table[999], 1.0f) << "entry 999 keeps its value";
  }
}

// The table follows a steep feature as measured: a level of 0 at F-number 300, where the jump
// check would have put the average, is stored and gives the factor ref / 1; so does one early
// in the pass.
TEST_F(Sweep, CorrectionTableTakesTheLevelsBeforeTheJumpCheckAndZeroAsOne) {
  for (int f : {5, 300}) {
    SCOPED_TRACE(f);
    smooth = true;
    zero_at = f;
    corr.ref_freq = 500.0f;
    ref_sweep();
    EXPECT_EQ(stored(f - 1, 0), 0) << "the curve holds the level as converted";
    EXPECT_FLOAT_EQ(corr.corr_table[f], static_cast<float>(level_of(20)));
    EXPECT_FLOAT_EQ(corr.corr_table[f + 1], static_cast<float>(level_of(20)) / level_of(f + 1));
  }
}

// A key stops the correction sweep at the next step: the table stays as it was, the graph holds
// the points measured, the chip is back at the tone, the key waits for the event loop.
TEST_F(Sweep, AKeyStopsTheCorrectionSweepAndKeepsTheTable) {
  smooth = true;
  gen.cur_fnum = 600;
  corr.corr_table.fill(0.5f);
  key_after(100);   // 1 ms a step: about a tenth of the pass
  ref_sweep();
  const std::vector<int> notes = played();
  ASSERT_GT(notes.size(), 10u);
  ASSERT_LT(notes.size(), 200u);
  EXPECT_EQ(sweep.point_count, static_cast<int>(notes.size()));
  EXPECT_EQ(stored(sweep.point_count - 1, 0), level_of(notes.back()));
  for (int i = 0; i < gen_corr_entries; ++i) ASSERT_EQ(corr.corr_table[i], 0.5f) << i;
  EXPECT_EQ(kbd_buffered(), 1);
  EXPECT_EQ(chip_fnum(), 600);
  EXPECT_EQ(chip_block(), 2);
  EXPECT_FALSE(chip_key_on());
  EXPECT_EQ(sweep.sweep_start_set + sweep.sweep_stop_set, 0);
}

TEST_F(Sweep, CorrectionSweepRecordsIntoTheNextColumn) {
  smooth = true;
  sweep.curve_index = 3;
  ref_sweep();
  EXPECT_EQ(stored(10, 3), level_of(11));
  EXPECT_EQ(stored(10, 0), 0);
  sweep.curve_index = 7;   // after seven multigraph curves: column 0, never past the point
  ref_sweep();
  EXPECT_EQ(stored(10, 0), level_of(11));
}

// A burst: the tone on for the on time, off for the off time, the key looked at after both.
TEST_F(Sweep, BurstSwitchesWithItsTimesAndEndsAfterTheOffTime) {
  sweep.burst_on_time = 500;   // 5 s
  sweep.burst_off_time = 1;    // 10 ms
  key_after(12000);            // during the third on time
  const uint64_t start_us = clock_us();
  burst_go();
  std::vector<KeyWrite> edges;
  for (const KeyWrite& w : key_log)
    if (edges.empty() || edges.back().on != w.on) edges.push_back(w);
  ASSERT_EQ(edges.size(), 6u) << "on, off, on, off, on, off";
  for (size_t i = 0; i < edges.size(); ++i) EXPECT_EQ(edges[i].on, i % 2 == 0) << i;
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    const double want_us = i % 2 == 0 ? 5000000.0 : 10000.0;
    EXPECT_NEAR(static_cast<double>(edges[i + 1].us - edges[i].us), want_us, 500.0) << i;
  }
  // The key came at 12 s; the burst still played its off time, then stopped.
  EXPECT_NEAR(static_cast<double>(clock_us() - start_us), 15030000.0, 20000.0);
  EXPECT_FALSE(chip_key_on());
  EXPECT_EQ(gen.readout_colour, 10);
  EXPECT_EQ(kbd_buffered(), 1);
}

}  // namespace

namespace {

// The sweeps through the virtual bench: the chip's tone through a device under test into the
// DSP stand-in.
class BenchSweep : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    use_dut(dut());
    sweep.step_delay_ms = 0;
  }
  virtual const char* dut() const { return "lowpass:1000:1"; }
  static void use_dut(const char* text) {
    card_shutdown();
    std::string message;
    ASSERT_TRUE(card_init(CardMode::bench, text, nullptr, &message)) << message;
    tone_init();   // the bench's own chip
  }
  void TearDown() override {
    card_shutdown();
    PanelTest::TearDown();
  }
  static void use_multiplier(int16_t index) {
    gen.mult_index = index;
    gen.mult_factor = std::ldexp(1.0f, index - 2);
    fm_set_block(tone_channel, index);
  }
  // The level the bench reads for a first-order low-pass at 1 kHz: the calibrated tone (230
  // through a wire, 128 silent) times |H| = 1 / sqrt(1 + r^2), r the prewarped frequency ratio,
  // at the frequency the chip really plays: F-number * 49716 * 2^(block + 2) / 2^20.
  static double lowpass_level(int fnum, int block) {
    const double fs = 49716.0, pi = 3.14159265358979;
    const double f = fnum * fs * std::ldexp(1.0, block + 2) / 1048576.0;
    const double r = std::tan(pi * f / fs) / std::tan(pi * 1000.0 / fs);
    return 128.0 + 102.0 / std::sqrt(1.0 + r * r);
  }
  static int stored(int point, int curve) {
    return sweep.sweep_buffer[point * gen_sweep_curves + curve];
  }
};

TEST_F(BenchSweep, RecordedCurveFollowsTheFilter) {
  use_multiplier(4);   // factor 4: F-numbers 100..900 play 303..2731 Hz
  sweep.sweep_start_fnum = 100;
  sweep.sweep_stop_fnum = 900;
  kbd_push({' ', 0x39});
  sweep_multi();
  ASSERT_EQ(sweep.point_count, 801);
  for (int p = 0; p <= 800; p += 50)
    EXPECT_NEAR(stored(p, 0), lowpass_level(100 + p, 4), 3.0) << "F-number " << 100 + p;
}

TEST_F(BenchSweep, CorrectedSweepOfTheSameChainReadsFlat) {
  ref_sweep();
  EXPECT_EQ(sweep.point_count, 998);
  EXPECT_EQ(corr.corr_on, 0);
  // The reference: 500 Hz, point 20 (F-number 21 at block 7, 509 Hz).
  const double ref = lowpass_level(21, 7);
  EXPECT_NEAR(stored(20, 0), ref, 3.0);
  corr.corr_on = 1;
  use_multiplier(4);
  sweep.sweep_start_fnum = 100;
  sweep.sweep_stop_fnum = 900;
  kbd_push({' ', 0x39});
  sweep_multi();
  // Flat within 4 levels (0.35 dB): the peak of 50 conversions above 500 Hz misses a little of
  // the true peak, differently at the reference and here.
  for (int p = 0; p <= 800; p += 50) EXPECT_NEAR(stored(p, 0), ref, 4.0) << "F-number " << 100 + p;
  // Uncorrected, the same points fall with the filter by more than 40 levels.
  EXPECT_LT(lowpass_level(900, 4), ref - 40.0);
}

}  // namespace

namespace {

// The default bench, a small loudspeaker (a second-order high-pass at 120 Hz, a peak of +4 dB
// at 3 kHz, a second-order low-pass at 12 kHz), whose bass roll-off the correction must take
// out: the response evaluated here from the cookbook's coefficients (docs/BENCH.md).
class DefaultBenchSweep : public BenchSweep {
 protected:
  void SetUp() override {
    BenchSweep::SetUp();
    sweep.step_delay_ms = 10;   // the high-pass settles after each step
  }
  const char* dut() const override { return ""; }
  // |b0 + b1 z^-1 + b2 z^-2| / |a0 + a1 z^-1 + a2 z^-2| at z = e^(j w).
  static double section(double w, double b0, double b1, double b2, double a0, double a1, double a2) {
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
    return std::abs(b0 + b1 * z1 + b2 * z2) / std::abs(a0 + a1 * z1 + a2 * z2);
  }
  static double gain(double hz) {
    const double fs = 49716.0, pi = 3.14159265358979, w = 2 * pi * hz / fs;
    const auto cook = [&](double f0, double q) {
      const double w0 = 2 * pi * f0 / fs;
      return std::pair{std::cos(w0), std::sin(w0) / (2 * q)};
    };
    const double butterworth_q = 1.0 / (2 * std::cos(pi / 4));
    auto [ch, ah] = cook(120.0, butterworth_q);
    const double hp = section(w, (1 + ch) / 2, -(1 + ch), (1 + ch) / 2, 1 + ah, -2 * ch, 1 - ah);
    auto [cp, ap] = cook(3000.0, 1.0);
    const double a = std::pow(10.0, 4.0 / 40);
    const double pk = section(w, 1 + ap * a, -2 * cp, 1 - ap * a, 1 + ap / a, -2 * cp, 1 - ap / a);
    auto [cl, al] = cook(12000.0, butterworth_q);
    const double lp = section(w, (1 - cl) / 2, 1 - cl, (1 - cl) / 2, 1 + al, -2 * cl, 1 - al);
    return hp * pk * lp;
  }
  // The level of F-number f at block 7: the chip plays f * 49716 * 2^9 / 2^20 Hz.
  static double level(int fnum) { return 128.0 + 102.0 * gain(fnum * 49716.0 * 512.0 / 1048576.0); }
  static void use_multiplier_7() { use_multiplier(7); }
  static void sweep_1_to_27() {
    sweep.sweep_start_fnum = 1;
    sweep.sweep_stop_fnum = 27;
    kbd_push({' ', 0x39});
    sweep_multi();
    ASSERT_EQ(sweep.point_count, 27);
  }
};

// At the correction sweep's own block every F-number is corrected by its own factor: a
// corrected sweep of the same chain over the roll-off, F-numbers 1-27 (24-659 Hz), reads flat
// within 3 levels, each within 2.5 of the reference (500 Hz: F-number 20, 486 Hz). Uncorrected,
// the same points follow the roll-off (checked where the jump check is still off, the first 12
// points of a pass) and span more than 20 levels.
TEST_F(DefaultBenchSweep, CorrectedSweepAtTheCorrectionBlockReadsFlat) {
  use_multiplier_7();
  ref_sweep();
  const double ref = level(20);
  ASSERT_NEAR(stored(19, 0), ref, 2.0) << "the reference point holds F-number 20";
  sweep_1_to_27();   // into curve 0, the correction sweep's column; the corrected one into 1
  int low = 255, high = 0;
  for (int p = 0; p < 27; ++p) {
    if (p < 12) {
      EXPECT_NEAR(stored(p, 0), level(p + 1), 2.0) << "uncorrected, F-number " << p + 1;
    }
    low = std::min(low, stored(p, 0)), high = std::max(high, stored(p, 0));
  }
  EXPECT_GT(high - low, 20) << "the uncorrected span";
  corr.corr_on = 1;
  sweep_1_to_27();
  low = 255, high = 0;
  for (int p = 0; p < 27; ++p) {
    EXPECT_NEAR(stored(p, 1), ref, 2.5) << "corrected, F-number " << p + 1;
    low = std::min(low, stored(p, 1)), high = std::max(high, stored(p, 1));
  }
  EXPECT_LE(high - low, 3) << "the corrected span";
}

// A notch (2 kHz, Q 2: F-numbers 60-105 at block 7 run 1.5-2.6 kHz through it): the table
// follows the notch as measured, so the corrected sweep reads flat across it. A table from the
// jump-checked levels would swing the corrected curve by about 20 levels there.
TEST_F(DefaultBenchSweep, CorrectedSweepReadsFlatAcrossANotch) {
  use_dut("notch:2000:2");
  use_multiplier_7();
  ref_sweep();
  const int ref = stored(19, 0);
  ASSERT_NEAR(ref, 230.0, 2.0) << "the notch is far from 500 Hz";
  corr.corr_on = 1;
  sweep.sweep_start_fnum = 60;
  sweep.sweep_stop_fnum = 105;
  kbd_push({' ', 0x39});
  sweep_multi();
  int low = 255, high = 0;
  for (int p = 0; p <= 45; ++p) low = std::min(low, stored(p, 0)), high = std::max(high, stored(p, 0));
  EXPECT_GE(low, ref - 3);
  EXPECT_LE(high, ref + 3);
}

}  // namespace
