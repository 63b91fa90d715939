// One level measurement: sample counts, peak, correction, jump check and plot, against a DSP
// stand-in that answers at once with scripted samples; the retrace wait on the VGA status.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "generator/generator.h"
#include "analysis/measure.h"
#include "generator/retrace.h"
#include "bgi/graphics.h"
#include "bgi/surface.h"
#include "machine/clock.h"
#include "machine/line_out.h"
#include "machine/ports.h"
#include "machine/vga_status.h"
#include "runtime/delay.h"
#include "drivers/dsp.h"
#include "drivers/fm.h"
#include "testbench/card.h"
#include "tests/support/resets.h"

namespace {

// A DSP that is never busy and always has a sample waiting: samples[i] for the i-th command,
// the last one repeated after the script ends.
struct InstantDsp {
  std::vector<uint8_t> samples{128};
  size_t commands = 0;
};

InstantDsp instant;

uint8_t instant_read(uint16_t port) {
  if (port == dsp_data_port) {
    const size_t i = instant.commands == 0 ? 0 : instant.commands - 1;
    return instant.samples[std::min(i, instant.samples.size() - 1)];
  }
  return port == dsp_read_status_port ? 0xFF : 0x7F;
}

void instant_write(uint16_t port, uint8_t value) {
  if (port == dsp_write_port && value == dsp_direct_adc) ++instant.commands;
}

class MeasureLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    program_test::reset_program();
    instant = InstantDsp{};
    port_register(0x22A, 5, instant_read, instant_write);
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    moveto(0, 126);
  }
  void TearDown() override {
    port_reset();
    closegraph();
  }
  // One measurement of a steady input at the given level.
  int16_t measure_steady(uint8_t sample, int16_t fnum = 577) {
    instant.samples = {sample};
    return measure_level(fnum);
  }
};

TEST(MeasureSampleCount, DependsOnTheFrequencyBand) {
  struct Case { int16_t hz; int16_t n; };
  for (const Case c : {Case{0, 500}, Case{99, 500}, Case{100, 300}, Case{499, 300}, Case{500, 50},
                       Case{24000, 50}})
    EXPECT_EQ(measure_sample_count(c.hz), c.n) << c.hz << " Hz";
}

TEST_F(MeasureLevel, TakesTheSampleCountOfTheTruncatedFrequency) {
  struct Case { int16_t fnum; float factor; size_t commands; };
  const Case cases[] = {
      {130, 1.0f, 500},   // 99.13 Hz
      {131, 1.0f, 500},   // 99.90 Hz: truncated, not rounded
      {132, 1.0f, 300},   // 100.66 Hz
      {655, 1.0f, 300},   // 499.48 Hz
      {656, 1.0f, 50},    // 500.24 Hz
      {577, 0.5f, 300},   // 220 Hz
      {1023, 32.0f, 50},  // 24,963 Hz, the highest reachable
      {0, 1.0f, 500},
  };
  for (const Case& c : cases) {
    gen.mult_factor = c.factor;
    instant.commands = 0;
    measure_level(c.fnum);
    EXPECT_EQ(instant.commands, c.commands) << "fnum " << c.fnum << " x " << c.factor;
  }
}

TEST_F(MeasureLevel, ReturnsThePeakSample) {
  instant.samples = {128, 150, 201, 127, 0, 200, 129};
  EXPECT_EQ(measure_level(577), 201);
  EXPECT_EQ(measure_steady(128), 128) << "a silent input";
  EXPECT_EQ(measure_steady(255), 255) << "a full positive peak";
}

TEST_F(MeasureLevel, WithoutACardReturnsSilencePromptly) {
  port_reset();   // no DSP on the bus
  const uint64_t start_us = clock_us();
  EXPECT_EQ(measure_level(100), dsp_silent_level);   // 76 Hz: 500 samples wanted
  EXPECT_LT(clock_us() - start_us, 10000u) << "one bounded wait, not 500";
}

TEST_F(MeasureLevel, JumpCheckReplacesOnlyLargeStepsFromTheAverage) {
  struct Case { int16_t point_count; uint8_t level; int16_t result; };
  // The other nine ring slots hold 100: the average is (900 + level) / 10, truncated
  const Case cases[] = {
      {12, 105, 105},  // avg 100: avg + 5 is kept
      {12, 106, 100},  // avg 100: avg + 6 becomes avg
      {12, 96, 96},    // avg 99: avg - 3 is kept
      {12, 95, 99},    // avg 99: avg - 4 becomes avg
      {12, 200, 110},
      {11, 200, 200},  // the check is off for the first points of a pass
      {1, 0, 0},
  };
  for (const Case& c : cases) {
    measure_reset();
    meas.level_ring.fill(100);
    meas.ring_pos = 3;
    sweep.point_count = c.point_count;
    EXPECT_EQ(measure_steady(c.level), c.result) << "level " << int(c.level) << " at point "
                                                 << c.point_count;
    EXPECT_EQ(meas.level_ring[3], c.level) << "the ring keeps the level measured";
    EXPECT_EQ(meas.ring_pos, 4);
  }
}

TEST_F(MeasureLevel, PlotsUpToX435AndOnlyThenAdvancesTheRing) {
  struct Case { float plot_x; bool drawn; int x; };
  const Case cases[] = {{0.0f, true, 0},     {12.9f, true, 12},  {435.0f, true, 435},
                        {435.01f, false, 0}, {900.0f, false, 0}};
  for (const Case& c : cases) {
    measure_reset();
    meas.ring_pos = 9;
    meas.plot_x = c.plot_x;
    moveto(-1, -1);
    measure_steady(180);
    EXPECT_EQ(meas.level_ring[9], 180);
    if (c.drawn) {
      EXPECT_EQ(getx(), c.x) << c.plot_x;
      EXPECT_EQ(gety(), 255 - 180) << c.plot_x;
      EXPECT_EQ(meas.ring_pos, 0) << "wraps after slot 9";
    } else {
      EXPECT_EQ(getx(), -1) << c.plot_x;
      EXPECT_EQ(meas.ring_pos, 9) << "the next measurement overwrites the slot";
    }
  }
}

TEST_F(MeasureLevel, DrawsALineFromThePreviousPoint) {
  setcolor(9);
  moveto(0, 126);
  meas.plot_x = 4.0f;
  measure_steady(130);   // row 125
  const uint8_t* px = gfx_pixels();
  EXPECT_EQ(px[126 * gfx_width + 0], 9);
  EXPECT_EQ(px[125 * gfx_width + 4], 9);
  EXPECT_EQ(px[125 * gfx_width + 5], 0);
}

TEST_F(MeasureLevel, WithoutCorrectionTheTableAndIndexAreNotTouched) {
  corr.corr_table.fill(2.0f);
  meas.corr_index = 77;
  EXPECT_EQ(measure_steady(150), 150);
  EXPECT_EQ(meas.corr_index, 77);
  EXPECT_EQ(corr.corr_table[19], 2.0f);
}

TEST_F(MeasureLevel, CorrectionScalesTruncatesAndKeepsTheLevelInRange) {
  struct Case { float factor; uint8_t level; int16_t result; };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {{1.0f, 201, 201}, {0.5f, 201, 100}, {1.25f, 200, 250}, {1.3f, 200, 255},
                        {1000.0f, 255, 255}, {0.0f, 200, 0}, {-1.0f, 200, 0}, {nan, 200, 0}};
  corr.corr_on = 1;
  for (const Case& c : cases) {
    corr.corr_table.fill(c.factor);
    EXPECT_EQ(measure_steady(c.level), c.result) << "factor " << c.factor;
  }
}

TEST_F(MeasureLevel, CorrectionUsesTheSmallestEntryAtOrAboveTheFrequency) {
  // Entry i belongs to i * 32 / fnum_per_hz Hz, 24.402 Hz apart
  struct Case { int16_t fnum; float factor; int16_t start_index; int16_t start_hz; int16_t entry; };
  const Case cases[] = {
      {577, 1.0f, 0, 0, 19},           // 440 Hz: entry 18 is 439.2 Hz, entry 19 463.6 Hz
      {32, 1.0f, 0, 0, 1},             // 24.40 Hz -> 24 Hz: entry 1
      {0, 1.0f, 0, 0, 1},              // 0 Hz: still entry 1, never 0
      {577, 1.0f, 5, 100, 19},         // a rising sweep continues from the previous entry
      {577, 1.0f, 19, 440, 19},        // the same frequency again
      {577, 1.0f, 900, 20000, 19},     // falling: the search starts again at entry 1
      {577, 1.0f, 900, 0, 19},         // a stale index past the frequency is not trusted
      {999, 32.0f, 0, 0, 999},         // 24,378 Hz: the last entry itself
      {1023, 32.0f, 0, 0, 999},        // 24,963 Hz: beyond the table, the last entry
  };
  corr.corr_on = 1;
  for (size_t i = 0; i < corr.corr_table.size(); ++i) corr.corr_table[i] = 1.0f + i / 1000.0f;
  for (const Case& c : cases) {
    gen.mult_factor = c.factor;
    meas.corr_index = c.start_index;
    meas.corr_freq_hz = c.start_hz;
    const int16_t level = measure_steady(100, c.fnum);
    EXPECT_EQ(meas.corr_index, c.entry) << "fnum " << c.fnum << " x " << c.factor;
    EXPECT_EQ(level, static_cast<int16_t>(corr.corr_table[c.entry] * 100)) << "fnum " << c.fnum;
  }
}

TEST_F(MeasureLevel, CorrectionSearchAcrossARisingSweep) {
  corr.corr_on = 1;
  meas.corr_index = 1;
  for (int16_t fnum = 1; fnum <= 998; ++fnum) {
    measure_steady(128, fnum);
    const int16_t hz = static_cast<int16_t>(fnum / gen.fnum_per_hz * gen.mult_factor);
    const int entry = meas.corr_index;
    ASSERT_GE(entry / gen.fnum_per_hz * 32.0, hz) << fnum;
    ASSERT_TRUE(entry == 1 || (entry - 1) / gen.fnum_per_hz * 32.0 < hz) << fnum;
  }
}

class RetraceWait : public ::testing::Test {
 protected:
  void SetUp() override { session_test::reset_session(); }
  void TearDown() override { port_reset(); }
};

TEST_F(RetraceWait, ReturnsAtTheStartOfTheNextRetrace) {
  vga_status_attach();
  const uint64_t frame_us = 1000000 / vga_frame_hz;
  struct Case { uint64_t start_us; };
  for (const Case c : {Case{0}, Case{100}, Case{frame_us + 1500}, Case{5 * frame_us - 10}}) {
    clock_wait_until_us(c.start_us);
    wait_retrace();
    const uint64_t now = clock_us();
    EXPECT_TRUE(vga_status_at_us(now) & vga_retrace_bit) << "from " << c.start_us;
    EXPECT_GT(now, c.start_us) << "from " << c.start_us;
    EXPECT_FALSE(vga_status_at_us(now - 2 * port_access_us) & vga_retrace_bit)
        << "just after the retrace began, from " << c.start_us;
  }
}

TEST_F(RetraceWait, ANonAnsweringPortCannotHangIt) {
  const uint64_t start_us = clock_us();
  wait_retrace();   // an empty bus reads 0xFF: the retrace bit never clears
  EXPECT_LE(clock_us() - start_us, retrace_wait_us + port_access_us);
}

// ---- Through the emulated chip and the virtual bench ------------------------------------

class BenchMeasure : public ::testing::Test {
 protected:
  void SetUp() override {
    program_test::reset_program();
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
  }
  void TearDown() override {
    card_shutdown();
    port_reset();
    closegraph();
  }
  void start(CardMode mode, const char* dut) {
    std::string message;
    ASSERT_TRUE(card_init(mode, dut, nullptr, &message)) << message;
    tone_init();
    fm_key_on(tone_channel);
  }
  // Sets the tone nearest the given pitch of the chip and measures it after the filters and
  // the envelope have settled. The chip's pitch is F-number * 49716 Hz * 2^(block - 20) times
  // the voice's multiple 4.
  int16_t level_at(double hz) {
    int16_t block = 1;
    auto hz_per_fnum = [](int16_t b) { return line_rate_hz * std::ldexp(1.0, b - 18); };
    while (block < 7 && hz / hz_per_fnum(block) > 1000) ++block;
    const auto fnum = static_cast<int16_t>(std::lround(hz / hz_per_fnum(block)));
    gen.mult_index = block;
    gen.mult_factor = static_cast<float>(std::ldexp(1.0, block - 2));
    fm_set_block(tone_channel, block);
    fm_set_fnum(tone_channel, fnum);
    delay(30);
    return measure_level(fnum);
  }
};

TEST_F(BenchMeasure, ThroughAWireTheToneReadsAbout230AtEveryFrequency) {
  start(CardMode::bench, "wire");
  for (double hz : {50.0, 80.0, 100.0, 200.0, 440.0, 1000.0, 2000.0, 3500.0, 5000.0, 7000.0,
                    10000.0}) {
    const int16_t level = level_at(hz);
    EXPECT_GE(level, 228) << hz << " Hz";
    EXPECT_LE(level, 232) << hz << " Hz";
  }
}

TEST_F(BenchMeasure, AFirstOrderLowPassHalvesThePowerAnOctaveUp) {
  start(CardMode::bench, "lowpass:1000:1");
  const double low = level_at(100) - 128.0;
  const double high = level_at(2000) - 128.0;
  EXPECT_NEAR(high, low / std::sqrt(5.0), 0.05 * low / std::sqrt(5.0)) << low << " " << high;
}

TEST_F(BenchMeasure, ANotchRemovesItsCentreFrequency) {
  start(CardMode::bench, "notch:1000:5");
  EXPECT_LE(level_at(1000), 130);
  EXPECT_GE(level_at(300), 220);
}

TEST_F(BenchMeasure, TheDefaultLoudspeakerShowsACurve) {
  start(CardMode::bench, "");
  const int16_t bass = level_at(50), mid = level_at(1000), presence = level_at(3000);
  EXPECT_LT(bass, mid - 50);
  EXPECT_GT(presence, mid + 10);
}

TEST_F(BenchMeasure, AToneKeyedOffReadsSilence) {
  start(CardMode::bench, "wire");
  fm_key_off(tone_channel);
  delay(30);
  EXPECT_EQ(measure_level(577), 128);
}

TEST_F(BenchMeasure, NoiseRaisesTheSilentLevelByItsAmplitudeAtMost) {
  start(CardMode::bench, "noise:3");
  fm_key_off(tone_channel);
  delay(30);
  const int16_t level = measure_level(100);
  EXPECT_GE(level, 129);
  EXPECT_LE(level, 131);
}

TEST_F(BenchMeasure, TheBenchChipIsDetected) {
  start(CardMode::bench, "wire");
  EXPECT_EQ(fm_detect(), 1);
}

TEST_F(BenchMeasure, WithoutACardNothingAnswersAndMeasurementsStayPrompt) {
  start(CardMode::none, "");
  EXPECT_EQ(fm_detect(), 0);
  const uint64_t start_us = clock_us();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(measure_level(100), dsp_silent_level);
  EXPECT_LT(clock_us() - start_us, 100000u) << "10 points within 0.1 s";
}

TEST_F(BenchMeasure, ABadDeviceIsRefusedWithItsStage) {
  std::string message;
  EXPECT_FALSE(card_init(CardMode::bench, "wire,lowpass:x", nullptr, &message));
  EXPECT_EQ(message, "SONOPROBE_DUT: stage \"lowpass:x\": the frequency \"x\" must be a number "
                     "from 1 to 24000 Hz");
  EXPECT_EQ(inportb(dsp_write_port), 0xFF) << "no DSP attached";
}

TEST_F(BenchMeasure, TheHostCardReadsTheCaptureDevice) {
  start(CardMode::host, "ignored:stage");
  EXPECT_EQ(fm_detect(), 1);
  EXPECT_EQ(measure_level(577), 128) << "no capture device: silence";
}

// The host card's line input: a wire loopback brings the tone back as it left, its peak the
// chip's 8168 (-12 dBFS). By default it reads as the bench's wire does, about 230; without gain
// 128 + 8168 / 256 = 159 (the level the host card read before it had a gain); each 6.02 dB halves
// or doubles the part above 128.
int16_t wire_peak = 0;
bool wire_sample(uint64_t, int16_t* sample) {
  *sample = wire_peak;
  return true;
}
bool wire_no_watch(uint64_t) { return false; }
bool wire_no_onset(uint64_t*) { return false; }
uint32_t wire_no_latency() { return 0; }
const HostLineInput wire = {wire_sample, wire_no_watch, wire_no_onset, wire_no_latency};

TEST_F(BenchMeasure, TheHostCardsGainReadsAWireAsTheBenchDoes) {
  struct Case { const char* what; bool given; double db; int16_t peak; int16_t level; };
  const Case cases[] = {
      {"the default", false, 0, 8168, 230},
      {"no gain", true, 0, 8168, 159},
      {"half the default's part above 128", true, 10.14 - 6.02, 8168, 179},
      {"the gain clips where the card's input clips", true, 40, 8168, 255},
      {"a low input raised", true, 20, 800, 159},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.given) card_set_host_gain_db(c.db);
    else card_reset_host_gain();
    wire_peak = c.peak;
    std::string message;
    ASSERT_TRUE(card_init(CardMode::host, "", &wire, &message)) << message;
    EXPECT_EQ(measure_level(577), c.level);
    card_shutdown();
  }
  card_reset_host_gain();
}

TEST_F(BenchMeasure, ALongPauseDoesNotDisturbTheBench) {
  start(CardMode::bench, "");
  const int16_t before = level_at(1000);
  delay(10000);   // longer than the line keeps
  EXPECT_NEAR(measure_level(gen.cur_fnum), before, 1);
  EXPECT_NEAR(level_at(1000), before, 1);
}

}  // namespace
