// The FM chip, judged by what it sounds like: frequencies from zero crossings, levels from
// peaks, shapes from the samples of one cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "chip/opl2.h"
#include "tests/support/test_case_name.h"

namespace {

constexpr double rate_hz = opl2_sample_rate_hz;

// Positive-going zero crossings, interpolated between samples.
std::vector<double> rising_crossings(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
  std::vector<double> at;
  to = std::min(to, s.size());
  for (size_t i = from + 1; i < to; i++) {
    if (s[i - 1] < 0 && s[i] >= 0) at.push_back(double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]));
  }
  return at;
}

double frequency_hz(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
  const std::vector<double> at = rising_crossings(s, from, to);
  if (at.size() < 2) return 0;
  return double(at.size() - 1) / (at.back() - at.front()) * rate_hz;
}

int peak(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
  int p = 0;
  for (size_t i = from; i < std::min(to, s.size()); i++) p = std::max(p, std::abs(int(s[i])));
  return p;
}

double db(double ratio) { return 20 * std::log10(ratio); }

// Amplitude of the component at f_hz over the whole buffer (a single DFT bin).
double component(const std::vector<int16_t>& s, double f_hz) {
  double re = 0, im = 0;
  for (size_t i = 0; i < s.size(); i++) {
    const double w = 2 * M_PI * f_hz * double(i) / rate_hz;
    re += s[i] * std::cos(w);
    im += s[i] * std::sin(w);
  }
  return 2 * std::hypot(re, im) / double(s.size());
}

struct Voice {
  uint8_t r20 = 0x21, r23 = 0x21;   // sustained, multiple 1
  uint8_t r40 = 0x00, r43 = 0x00;
  uint8_t r60 = 0x00, r63 = 0xF0;   // modulator never starts (attack 0): a pure carrier
  uint8_t r80 = 0x00, r83 = 0x00;
  uint8_t re0 = 0, re3 = 0;
  uint8_t rc0 = 0x00;
};

class Opl2Test : public ::testing::Test {
 protected:
  Opl2Chip chip;
  void SetUp() override { opl2_reset(chip); }

  void write(uint8_t reg, uint8_t value) { opl2_write(chip, reg, value); }

  // Loads a voice into channel n (0-8) the way the chip's operator layout places it.
  void load(int n, const Voice& v) {
    static constexpr uint8_t modulator_offset[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
    const uint8_t op = modulator_offset[n];
    write(0x01, 0x20);
    write(0x20 + op, v.r20); write(0x23 + op, v.r23);
    write(0x40 + op, v.r40); write(0x43 + op, v.r43);
    write(0x60 + op, v.r60); write(0x63 + op, v.r63);
    write(0x80 + op, v.r80); write(0x83 + op, v.r83);
    write(0xE0 + op, v.re0); write(0xE3 + op, v.re3);
    write(uint8_t(0xC0 + n), v.rc0);
  }

  void set_frequency(int n, int fnum, int block, bool key) {
    write(uint8_t(0xA0 + n), uint8_t(fnum & 0xFF));
    write(uint8_t(0xB0 + n), uint8_t((key ? 0x20 : 0) | (block << 2) | (fnum >> 8)));
  }

  std::vector<int16_t> render(size_t n) {
    std::vector<int16_t> s(n);
    opl2_render(chip, s.data(), n);
    return s;
  }
};

// ---------------------------------------------------------------------------------------------
// Pitch

struct PitchCase {
  int fnum, block, multiple_bits;
  double expected_hz;
};

class Opl2Pitch : public Opl2Test, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(Opl2Pitch, GivenAChannelKeyedOnWhenRenderedThenItsFrequencyIsFnumTimesRateTimesBlockAndMultiple) {
  const PitchCase c = GetParam();
  Voice v;
  v.r23 = uint8_t(0x20 | c.multiple_bits);
  load(0, v);
  set_frequency(0, c.fnum, c.block, true);
  const std::vector<int16_t> s = render(opl2_sample_rate_hz);
  EXPECT_NEAR(frequency_hz(s), c.expected_hz, c.expected_hz * 2e-4);
  EXPECT_GT(peak(s), 4000);
}

// frequency = fnum * 49716 * 2^(block - 20) * multiple
INSTANTIATE_TEST_SUITE_P(Cases, Opl2Pitch, ::testing::Values(
    PitchCase{577, 2, 4, 577 * rate_hz * std::ldexp(1.0, 2 - 20) * 4},      // 437.7 Hz
    PitchCase{577, 4, 1, 577 * rate_hz * std::ldexp(1.0, 4 - 20)},
    PitchCase{577, 2, 0, 577 * rate_hz * std::ldexp(1.0, 2 - 20) * 0.5},    // multiple 0 is 1/2
    PitchCase{577, 2, 11, 577 * rate_hz * std::ldexp(1.0, 2 - 20) * 10},    // 11 is 10, not 11
    PitchCase{577, 2, 13, 577 * rate_hz * std::ldexp(1.0, 2 - 20) * 12},    // 13 is 12
    PitchCase{577, 2, 14, 577 * rate_hz * std::ldexp(1.0, 2 - 20) * 15},
    PitchCase{1023, 7, 1, 1023 * rate_hz * std::ldexp(1.0, 7 - 20)},        // top of the range
    PitchCase{1023, 7, 2, 1023 * rate_hz * std::ldexp(1.0, 7 - 20) * 2},
    PitchCase{1, 7, 1, rate_hz * std::ldexp(1.0, 7 - 20)}));                // 6 Hz

// The generator's own tone: both operators sustained at multiple 4, full level, added.
TEST_F(Opl2Test, GivenTheGeneratorToneWhenKeyedOnThenItIsOnePureSineAtTwiceAnOperatorsLevel) {
  Voice v;
  v.r20 = v.r23 = 0x24;
  v.r60 = v.r63 = 0xF0;
  v.r80 = v.r83 = 0x0F;
  v.rc0 = 0x01;
  load(0, v);
  set_frequency(0, 577, 2, true);
  const std::vector<int16_t> s = render(opl2_sample_rate_hz);
  const double f = 577 * rate_hz * std::ldexp(1.0, 2 - 20) * 4;
  EXPECT_NEAR(frequency_hz(s), f, 0.05);
  EXPECT_EQ(peak(s), 2 * 4084);
  EXPECT_NEAR(component(s, f), 2 * 4084, 20);
  EXPECT_LT(component(s, 2 * f), 5);
  set_frequency(0, 577, 2, false);
  render(1000);                          // release 15 ends the note within a few milliseconds
  EXPECT_EQ(peak(render(1000)), 0);
}

TEST_F(Opl2Test, GivenFnumZeroWhenKeyedOnThenThereIsNoPitch) {
  load(0, Voice{});
  set_frequency(0, 0, 0, true);
  const std::vector<int16_t> s = render(10000);
  EXPECT_TRUE(rising_crossings(s).empty());
}

// ---------------------------------------------------------------------------------------------
// Waveforms: one cycle of 2048 samples (F-number 512, block 0), checked quarter by quarter.

enum Sign { positive, negative, zero };

struct WaveCase {
  int waveform;
  bool select_enabled;
  Sign quarters[4];
};

class Opl2Waveform : public Opl2Test, public ::testing::WithParamInterface<WaveCase> {};

TEST_P(Opl2Waveform, GivenAWaveformWhenOneCycleIsRenderedThenEachQuarterHasTheChipsShape) {
  const WaveCase c = GetParam();
  Voice v;
  v.re3 = uint8_t(c.waveform);
  load(0, v);
  if (!c.select_enabled) write(0x01, 0x00);
  set_frequency(0, 512, 0, true);
  const std::vector<int16_t> s = render(2048);
  for (int q = 0; q < 4; q++) {
    int lo = 32767, hi = -32768;
    for (size_t i = q * 512 + 8; i < size_t(q + 1) * 512 - 8; i++) {
      lo = std::min(lo, int(s[i]));
      hi = std::max(hi, int(s[i]));
    }
    SCOPED_TRACE(q);
    switch (c.quarters[q]) {
      case positive: EXPECT_GT(lo, 0); break;
      case negative: EXPECT_LT(hi, 0); break;
      case zero: EXPECT_EQ(lo, 0); EXPECT_EQ(hi, 0); break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Opl2Waveform, ::testing::Values(
    WaveCase{0, true, {positive, positive, negative, negative}},   // sine
    WaveCase{1, true, {positive, positive, zero, zero}},           // half sine
    WaveCase{2, true, {positive, positive, positive, positive}},   // absolute sine
    WaveCase{3, true, {positive, zero, positive, zero}},           // quarter sine
    WaveCase{3, false, {positive, positive, negative, negative}}));  // select off: a sine

TEST_F(Opl2Test, GivenQuarterSineWhenRenderedThenEachPulseRisesToFullAndDropsToZero) {
  Voice v;
  v.re3 = 3;
  load(0, v);
  set_frequency(0, 512, 0, true);
  const std::vector<int16_t> s = render(1024);
  for (size_t i = 1; i < 512; i++) EXPECT_GE(s[i], s[i - 1]) << i;
  EXPECT_GT(s[511], 4000);
  EXPECT_EQ(s[512], 0);
}

TEST_F(Opl2Test, GivenAbsoluteSineWhenRenderedThenSecondHalfRepeatsTheFirst) {
  Voice v;
  v.re3 = 2;
  load(0, v);
  set_frequency(0, 512, 0, true);
  const std::vector<int16_t> s = render(2048);
  for (size_t i = 1; i < 1024; i++) ASSERT_EQ(s[i], s[i + 1024]) << i;   // sample 0 comes before the attack
}

// ---------------------------------------------------------------------------------------------
// Levels

class Opl2TotalLevel : public Opl2Test, public ::testing::WithParamInterface<int> {};

TEST_P(Opl2TotalLevel, GivenATotalLevelWhenRenderedThenThePeakFallsByThreeQuartersOfADecibelPerStep) {
  const int tl = GetParam();
  load(0, Voice{});
  set_frequency(0, 512, 0, true);
  const int full = peak(render(2048));
  load(0, [&] { Voice v; v.r43 = uint8_t(tl); return v; }());
  const int attenuated = peak(render(2048));
  ASSERT_GT(attenuated, 0);
  // The exponent ROM holds 10 bits and a step is 32/256 of a factor of two (0.7526 dB).
  EXPECT_NEAR(db(double(full) / attenuated), 0.75 * tl, 0.005 * tl + 0.05);
}

INSTANTIATE_TEST_SUITE_P(Steps, Opl2TotalLevel, ::testing::Values(1, 2, 3, 4, 5, 8, 16, 32, 48, 63));

struct KeyScaleCase {
  int setting;
  double db_per_octave;
};

class Opl2KeyScaleLevel : public Opl2Test, public ::testing::WithParamInterface<KeyScaleCase> {};

TEST_P(Opl2KeyScaleLevel, GivenKeyScaleLevelWhenTheBlockRisesThenTheLevelFallsByItsRatePerOctave) {
  const KeyScaleCase c = GetParam();
  Voice v;
  v.r43 = uint8_t(c.setting << 6);
  load(0, v);
  set_frequency(0, 1023, 4, true);
  const int low = peak(render(4000));
  set_frequency(0, 1023, 5, true);
  const int high = peak(render(4000));
  EXPECT_NEAR(db(double(low) / high), c.db_per_octave, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Settings, Opl2KeyScaleLevel, ::testing::Values(
    KeyScaleCase{0, 0.0}, KeyScaleCase{1, 3.0}, KeyScaleCase{2, 1.5}, KeyScaleCase{3, 6.0}));

TEST_F(Opl2Test, GivenNineFullChannelsInPhaseWhenRenderedThenTheSumClipsAtSixteenBits) {
  Voice v;
  v.r60 = 0xF0;
  v.rc0 = 0x01;   // both operators sound
  for (int n = 0; n < 9; n++) load(n, v);
  for (int n = 0; n < 9; n++) set_frequency(n, 512, 0, true);
  const std::vector<int16_t> s = render(2048);
  EXPECT_EQ(*std::max_element(s.begin(), s.end()), 32767);
  EXPECT_EQ(*std::min_element(s.begin(), s.end()), -32768);
  EXPECT_EQ(s[512], 32767);   // the top of the cycle stays clipped, never wraps
  EXPECT_EQ(s[1536], -32768);
}

// ---------------------------------------------------------------------------------------------
// Envelopes, followed as the peak of each 256-sample block.

std::vector<int> block_peaks(const std::vector<int16_t>& s, size_t block = 256) {
  std::vector<int> p;
  for (size_t i = 0; i + block <= s.size(); i += block) p.push_back(peak(s, i, i + block));
  return p;
}

TEST_F(Opl2Test, GivenAnEnvelopeWhenKeyedOnAndOffThenItRisesDecaysToSustainHoldsAndReleases) {
  Voice v;
  v.r63 = 0x86;   // attack 8, decay 6
  v.r83 = 0x47;   // sustain level 4 (12 dB), release 7
  load(0, v);
  set_frequency(0, 577, 4, true);
  const std::vector<int> on = block_peaks(render(3 * opl2_sample_rate_hz));
  const auto top = std::max_element(on.begin(), on.end());
  EXPECT_LT(on[0], *top / 4);                             // starts quiet
  EXPECT_GT(*top, 4000);                                  // reaches full level
  EXPECT_TRUE(std::is_sorted(on.begin(), top));           // rising all the way
  EXPECT_NEAR(db(double(*top) / on.back()), 12.0, 0.3);  // settles 12 dB down
  EXPECT_EQ(on[on.size() - 40], on.back());               // and holds there
  set_frequency(0, 577, 4, false);
  const std::vector<int> off = block_peaks(render(3 * opl2_sample_rate_hz));
  EXPECT_TRUE(std::is_sorted(off.rbegin(), off.rend()));  // falling all the way
  EXPECT_EQ(off.back(), 0);
  EXPECT_TRUE(opl2_channel_silent(chip.channels[0]));
}

TEST_F(Opl2Test, GivenADecayingEnvelopeWhenTheKeyStaysOnThenItFallsThroughTheSustainLevel) {
  Voice v;
  v.r23 = 0x01;   // not sustained
  v.r63 = 0xF6;
  v.r83 = 0x47;
  load(0, v);
  set_frequency(0, 577, 4, true);
  const std::vector<int> on = block_peaks(render(4 * opl2_sample_rate_hz));
  EXPECT_GT(on[0], 4000);
  EXPECT_EQ(on.back(), 0);
}

struct RateCase {
  int decay_rate;
  double seconds_for_48_db;   // the chip's decay time halves with each rate step
};

class Opl2DecayRate : public Opl2Test, public ::testing::WithParamInterface<RateCase> {};

TEST_P(Opl2DecayRate, GivenADecayRateWhenTheNoteDecaysThenEachRateStepHalvesTheTime) {
  const RateCase c = GetParam();
  Voice v;
  v.r23 = 0x08;   // not sustained, multiple 8
  v.r63 = uint8_t(0xF0 | c.decay_rate);
  v.r83 = 0xF0 | uint8_t(c.decay_rate);
  load(0, v);
  set_frequency(0, 512, 1, true);   // block 1: no key-scale rate offset
  const std::vector<int> p = block_peaks(render(size_t(c.seconds_for_48_db * 2.5 * rate_hz)));
  const auto below = std::find_if(p.begin(), p.end(), [&](int x) { return db(double(p[0]) / x) >= 48; });
  ASSERT_NE(below, p.end());
  EXPECT_NEAR(double(below - p.begin()) * 256 / rate_hz, c.seconds_for_48_db, c.seconds_for_48_db * 0.1);
}

// 48 dB is 256 envelope steps; rate r with no key-scale offset steps 4 * 2^(r - 15) times a
// sample on average.
INSTANTIATE_TEST_SUITE_P(Rates, Opl2DecayRate, ::testing::Values(
    RateCase{4, 256 / (4 * std::ldexp(1.0, 4 - 15)) / rate_hz},
    RateCase{6, 256 / (4 * std::ldexp(1.0, 6 - 15)) / rate_hz},
    RateCase{8, 256 / (4 * std::ldexp(1.0, 8 - 15)) / rate_hz},
    RateCase{12, 256 / (4 * std::ldexp(1.0, 12 - 15)) / rate_hz}));

TEST_F(Opl2Test, GivenKeyScaleRateWhenTheBlockIsHigherThenTheReleaseIsFaster) {
  Voice v;
  v.r23 = 0x31;   // key-scale rate on
  v.r83 = 0x05;
  load(0, v);
  auto release_blocks = [&](int block) {
    set_frequency(0, 512, block, true);
    render(1000);
    set_frequency(0, 512, block, false);
    const std::vector<int> p = block_peaks(render(4 * opl2_sample_rate_hz));
    return std::find(p.begin(), p.end(), 0) - p.begin();
  };
  const auto low = release_blocks(0);
  const auto high = release_blocks(7);
  EXPECT_LT(high * 5, low);   // 14 rate steps up: several times faster
}

// The fastest envelopes, followed unit by unit in the carrier's attenuation. From rate 52 on the
// chip moves its envelope on every sample; in octave 14 (rates 56-59) by 2 units, with the rate's
// low bits doubling the step on 0-3 samples of every four; in octave 15 (rates 60-63) by 4 units
// (0.75 dB) on every sample. So -48 dB (256 units) comes 1024 / (units per four samples) samples
// after full level, and silence (511 units) 2044 / (units per four samples) after it.
struct FastEnvelopeCase {
  const char* what;
  bool decay;            // the decay after an instant attack; otherwise the release after key off
  int rate;              // the register's 4-bit rate
  int block, fnum;
  bool key_scale_rate;
  int effective_rate;    // rate * 4 + (block * 2 + F-number bit 9), that offset >> 2 without
                         // key-scale rate; at most 63
  int smaller_step;      // units a sample, doubled on some samples
  int units_per_four;    // what any four samples in a row add up to
};

class Opl2FastEnvelope : public Opl2Test, public ::testing::WithParamInterface<FastEnvelopeCase> {
 protected:
  // The carrier's attenuation before the key event (entry 0) and after each of the next n
  // samples, rendered one sample per call.
  std::vector<int> follow(size_t n) {
    const Opl2Operator& car = chip.channels[0].op[1];
    std::vector<int> units{car.envelope};
    for (size_t i = 0; i < n; i++) {
      render(1);
      units.push_back(car.envelope);
    }
    return units;
  }
};

TEST_P(Opl2FastEnvelope, GivenAFastRateWhenTheEnvelopeFallsThenItStepsAsTheChipsPatternSays) {
  const FastEnvelopeCase c = GetParam();
  Voice v;
  v.r23 = uint8_t((c.decay ? 0x00 : 0x20) | (c.key_scale_rate ? 0x10 : 0) | 0x01);
  v.r63 = uint8_t(0xF0 | (c.decay ? c.rate : 0));   // attack 15: full level at once
  v.r83 = uint8_t(c.decay ? 0xF0 | c.rate : c.rate);   // sustain level 15 (93 dB) for the decay
  load(0, v);
  set_frequency(0, c.fnum, c.block, true);
  if (!c.decay) {
    render(1000);
    set_frequency(0, c.fnum, c.block, false);
  }
  const std::vector<int> units = follow(300);
  const Opl2Operator& car = chip.channels[0].op[1];
  ASSERT_EQ(c.decay ? car.decay_effective : car.release_effective, c.effective_rate);

  const auto full = std::find(units.rbegin(), units.rend(), 0);   // the last sample at full level
  ASSERT_NE(full, units.rend());
  const size_t start = size_t(units.rend() - full) - 1;
  const auto from = units.begin() + ptrdiff_t(start);
  const size_t silent = size_t(std::find(from, units.end(), 511) - units.begin());
  ASSERT_LT(silent, units.size());
  for (size_t i = start + 1; i < silent; i++) {
    const int step = units[i] - units[i - 1];
    EXPECT_TRUE(step == c.smaller_step || step == 2 * c.smaller_step) << "sample " << i << " steps " << step;
    if (i >= start + 4) {
      EXPECT_EQ(units[i] - units[i - 4], c.units_per_four) << "samples " << i - 3 << "-" << i;
    }
  }
  const size_t to_48_db = size_t(std::find_if(from, units.end(), [](int u) { return u >= 256; }) - units.begin());
  EXPECT_NEAR(double(to_48_db - start), 1024.0 / c.units_per_four, 1.0);
  EXPECT_NEAR(double(silent - start), 2044.0 / c.units_per_four, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, Opl2FastEnvelope, ::testing::Values(
    FastEnvelopeCase{"release 56", false, 14, 1, 512, false, 56, 2, 8},
    FastEnvelopeCase{"release 57", false, 14, 2, 512, false, 57, 2, 10},
    FastEnvelopeCase{"release 58", false, 14, 4, 512, false, 58, 2, 12},
    FastEnvelopeCase{"release 59", false, 14, 7, 512, false, 59, 2, 14},
    FastEnvelopeCase{"release 60", false, 15, 0, 512, false, 60, 4, 16},
    FastEnvelopeCase{"release 61", false, 15, 2, 512, false, 61, 4, 16},
    FastEnvelopeCase{"release 62", false, 15, 4, 512, false, 62, 4, 16},
    FastEnvelopeCase{"release 63", false, 15, 6, 512, false, 63, 4, 16},
    FastEnvelopeCase{"release 61 by key scale", false, 15, 0, 512, true, 61, 4, 16},
    FastEnvelopeCase{"release 58 by key scale", false, 14, 1, 256, true, 58, 2, 12},
    FastEnvelopeCase{"release 63 at most", false, 14, 7, 512, true, 63, 4, 16},
    FastEnvelopeCase{"decay 57", true, 14, 3, 256, false, 57, 2, 10},
    FastEnvelopeCase{"decay 63", true, 15, 7, 256, false, 63, 4, 16}), CaseName{});

// The envelope moves after each sample is made, so a key on or off written before sample n is
// first heard at sample n + 1: sample n is still made at the level before the write.
TEST_F(Opl2Test, GivenAKeyWriteBeforeASampleWhenRenderedThenTheNextSampleIsTheFirstToHearIt) {
  Voice v;
  v.r83 = 0x0F;   // release 15: 0.75 dB a sample
  load(0, v);
  set_frequency(0, 1000, 5, true);   // a high tone: every sample of it is far from zero
  const std::vector<int16_t> on = render(3);
  EXPECT_EQ(on[0], 0);               // made before the attack
  EXPECT_NE(on[1], 0);               // attack 15: full level at once
  render(997);

  Opl2Chip held = chip;              // the same note, left on
  set_frequency(0, 1000, 5, false);
  std::vector<int16_t> kept(3);
  opl2_render(held, kept.data(), kept.size());
  const std::vector<int16_t> off = render(3);
  EXPECT_EQ(off[0], kept[0]);
  EXPECT_LT(std::abs(off[1]), std::abs(kept[1]));
  EXPECT_NEAR(db(double(kept[2]) / off[2]), 2 * 0.75, 0.1);   // two release steps by sample n + 2

  render(200);                       // 96 dB down: the channel is at rest
  ASSERT_TRUE(opl2_channel_silent(chip.channels[0]));
  set_frequency(0, 1000, 5, true);
  const std::vector<int16_t> again = render(2);
  EXPECT_EQ(again[0], 0);
  EXPECT_NE(again[1], 0);            // a channel at rest wakes at its next key on
}

TEST_F(Opl2Test, GivenASoundingNoteWhenThePitchChangesThenNeitherPhaseNorEnvelopeRestart) {
  Voice v;
  v.r63 = 0x84;   // a slow attack would show a restart as a dip
  load(0, v);
  set_frequency(0, 577, 4, true);
  std::vector<int16_t> s = render(20037);   // mid-cycle, well into the sustain
  const int level = peak(s, s.size() - 1000);
  set_frequency(0, 600, 4, true);           // the driver's way: low byte, then key/block/high
  const std::vector<int16_t> after = render(4000);
  // The wave carries on from where it was: no step larger than the steepest slope of the sine.
  const double max_step = 2 * M_PI * 600 * rate_hz * std::ldexp(1.0, 4 - 20) / rate_hz * 4084 * 1.05;
  EXPECT_LE(std::abs(after[0] - s.back()), max_step);
  EXPECT_GE(peak(after, 0, 300), level - 2);
  EXPECT_NEAR(frequency_hz(after), 600 * rate_hz * std::ldexp(1.0, 4 - 20), 0.5);
}

TEST_F(Opl2Test, GivenAKeyedOffNoteWhenANewFnumIsWrittenWithoutKeyThenTheChannelStaysSilent) {
  Voice v;
  v.r83 = 0x0F;
  load(0, v);
  set_frequency(0, 577, 4, true);
  render(5000);
  write(0xB0, 0x00);   // key off, as the driver does it
  render(5000);
  set_frequency(0, 700, 4, false);
  const std::vector<int16_t> s = render(20000);
  EXPECT_EQ(peak(s), 0);
}

TEST_F(Opl2Test, GivenAResetChipWhenRenderedThenEverySampleIsZero) {
  const std::vector<int16_t> s = render(5000);
  EXPECT_EQ(peak(s), 0);
}

// ---------------------------------------------------------------------------------------------
// Connections and feedback

TEST_F(Opl2Test, GivenConnectionOneWhenBothOperatorsSoundThenBothFrequenciesAreHeardAtFullLevel) {
  Voice v;
  v.r60 = 0xF0;
  v.r23 = 0x22;   // carrier an octave up
  v.rc0 = 0x01;
  load(0, v);
  set_frequency(0, 512, 4, true);
  const std::vector<int16_t> s = render(opl2_sample_rate_hz);
  const double f = 512 * rate_hz * std::ldexp(1.0, 4 - 20);
  EXPECT_NEAR(component(s, f), 4084, 60);
  EXPECT_NEAR(component(s, 2 * f), 4084, 60);
  EXPECT_LT(component(s, 3 * f), 40);
}

TEST_F(Opl2Test, GivenConnectionZeroWhenTheModulatorSoundsThenTheCarrierGrowsSidebands) {
  Voice v;
  v.r60 = 0xF0;
  v.r40 = 0x10;   // modulator 12 dB down
  load(0, v);
  set_frequency(0, 512, 4, true);
  const std::vector<int16_t> s = render(opl2_sample_rate_hz);
  const double f = 512 * rate_hz * std::ldexp(1.0, 4 - 20);
  EXPECT_GT(component(s, 2 * f), 500);   // modulator and carrier at f: harmonics of f appear
  EXPECT_GT(component(s, 3 * f), 200);
  EXPECT_LT(component(s, f), 4000);
}

class Opl2Feedback : public Opl2Test, public ::testing::WithParamInterface<int> {};

// Self-modulation moves the modulator's sound from its fundamental into its harmonics.
TEST_P(Opl2Feedback, GivenModulatorFeedbackWhenRaisedThenTheHarmonicsGainOnTheFundamental) {
  const int fb = GetParam();
  auto harmonic_share = [&](int feedback) {
    opl2_reset(chip);
    Voice v;
    v.r60 = 0xF0;
    v.r63 = 0x00;               // the modulator alone
    v.rc0 = uint8_t(0x01 | (feedback << 1));
    load(0, v);
    set_frequency(0, 512, 4, true);
    const std::vector<int16_t> s = render(opl2_sample_rate_hz);
    const double f = 512 * rate_hz * std::ldexp(1.0, 4 - 20);
    double harmonics = 0;
    for (int h = 2; h <= 6; h++) harmonics += component(s, h * f);
    return harmonics / component(s, f);
  };
  if (fb == 1) {
    EXPECT_LT(harmonic_share(0), 0.01);
  }
  EXPECT_GT(harmonic_share(fb), harmonic_share(fb - 1) * 1.15);
}

INSTANTIATE_TEST_SUITE_P(Levels, Opl2Feedback, ::testing::Values(1, 2, 3, 4, 5, 6, 7));

// ---------------------------------------------------------------------------------------------
// Tremolo and vibrato

struct LfoCase {
  bool deep;
  double low, high;
};

class Opl2Tremolo : public Opl2Test, public ::testing::WithParamInterface<LfoCase> {};

TEST_P(Opl2Tremolo, GivenTremoloWhenTheNoteHoldsThenTheLevelSwingsByTheDepth) {
  const LfoCase c = GetParam();
  Voice v;
  v.r23 = 0xA1;
  load(0, v);
  write(0xBD, c.deep ? 0x80 : 0x00);
  set_frequency(0, 512, 5, true);
  const std::vector<int> p = block_peaks(render(13440 * 2));
  const auto [lo, hi] = std::minmax_element(p.begin(), p.end());
  EXPECT_GE(db(double(*hi) / *lo), c.low);
  EXPECT_LE(db(double(*hi) / *lo), c.high);
}

INSTANTIATE_TEST_SUITE_P(Depths, Opl2Tremolo, ::testing::Values(LfoCase{true, 4.5, 5.0},
                                                                 LfoCase{false, 0.9, 1.2}));

// The chip's tremolo swings at 3.7 Hz (its published rate), whatever its depth: the level's
// rises through its middle come one period apart.
TEST_F(Opl2Test, GivenTremoloWhenTheNoteHoldsThenTheLevelSwingsAtThreePointSevenHertz) {
  Voice v;
  v.r23 = 0xA1;
  load(0, v);
  write(0xBD, 0x80);
  set_frequency(0, 512, 5, true);
  const size_t block = 256;
  const std::vector<int> p = block_peaks(render(4 * opl2_sample_rate_hz), block);
  const auto [lo, hi] = std::minmax_element(p.begin() + 20, p.end());   // past the attack
  const double middle = (db(*lo) + db(*hi)) / 2;
  std::vector<double> rises;   // block index where the level comes up through the middle
  bool below = false;
  for (size_t i = 20; i < p.size(); ++i) {
    if (db(p[i]) < middle - 1) below = true;
    if (below && db(p[i]) > middle) {
      rises.push_back(double(i));
      below = false;
    }
  }
  ASSERT_GE(rises.size(), 10u);
  const double period_samples = (rises.back() - rises.front()) / double(rises.size() - 1) * block;
  EXPECT_NEAR(rate_hz / period_samples, 3.7, 0.05);
}

class Opl2Vibrato : public Opl2Test, public ::testing::WithParamInterface<LfoCase> {};

TEST_P(Opl2Vibrato, GivenVibratoWhenTheNoteHoldsThenThePitchSwingsByTheDepthInCents) {
  const LfoCase c = GetParam();
  Voice v;
  v.r23 = 0x61;
  load(0, v);
  write(0xBD, c.deep ? 0x40 : 0x00);
  set_frequency(0, 512, 4, true);
  const std::vector<int16_t> s = render(8192);
  double lo = 1e9, hi = 0;
  for (size_t w = 0; w < 8; w++) {   // the vibrato holds each of its eight steps 1024 samples
    const double f = frequency_hz(s, w * 1024, (w + 1) * 1024);
    lo = std::min(lo, f);
    hi = std::max(hi, f);
  }
  const double base = 512 * rate_hz * std::ldexp(1.0, 4 - 20);
  EXPECT_GE(1200 * std::log2(hi / base), c.low);
  EXPECT_LE(1200 * std::log2(hi / base), c.high);
  EXPECT_GE(1200 * std::log2(base / lo), c.low);
  EXPECT_LE(1200 * std::log2(base / lo), c.high);
}

INSTANTIATE_TEST_SUITE_P(Depths, Opl2Vibrato, ::testing::Values(LfoCase{true, 12.5, 14.5},
                                                                LfoCase{false, 6.0, 7.5}));

// ---------------------------------------------------------------------------------------------
// Exactness of the rendering

TEST_F(Opl2Test, GivenTheSameWritesWhenRenderedInPiecesOfAnySizeThenTheSamplesAreTheSame) {
  auto play = [&](const std::vector<size_t>& pieces) {
    opl2_reset(chip);
    Voice v;
    v.r20 = 0xE2; v.r23 = 0xC1;          // tremolo and vibrato on both, not sustained
    v.r40 = 0x18; v.r60 = 0xA4; v.r63 = 0x95;
    v.r80 = 0x34; v.r83 = 0x26;
    v.rc0 = 0x0A;                        // feedback 5
    load(0, v);
    load(4, v);
    write(0xBD, 0xC0);
    std::vector<int16_t> all;
    size_t done = 0;
    for (size_t n : pieces) {
      if (done == 0) set_frequency(0, 577, 3, true);
      if (done == 30000) set_frequency(4, 700, 4, true);
      if (done == 52000) set_frequency(0, 577, 3, false);
      const std::vector<int16_t> s = render(n);
      all.insert(all.end(), s.begin(), s.end());
      done += n;
    }
    return all;
  };
  const std::vector<int16_t> whole = play({30000, 22000, 48000});
  std::vector<size_t> pieces;
  size_t done = 0;
  uint32_t seed = 12345;
  for (size_t stop : {30000, 52000, 100000}) {
    while (done < stop) {
      seed = seed * 1103515245 + 12345;
      const size_t n = std::min<size_t>(stop - done, 1 + (seed >> 16) % 300);
      pieces.push_back(n);
      done += n;
    }
  }
  EXPECT_EQ(play(pieces), whole);
  EXPECT_GT(peak(whole), 1000);
}

TEST_F(Opl2Test, GivenAnUnusedOperatorOffsetWhenWrittenThenNoOperatorChanges) {
  EXPECT_EQ(opl2_operator_at(chip, 0x06), nullptr);
  EXPECT_EQ(opl2_operator_at(chip, 0x16), nullptr);
  const Opl2Chip before = chip;
  write(0x26, 0xFF);
  write(0x4E, 0xFF);
  write(0xA9, 0xFF);
  for (int n = 0; n < 9; n++) {
    EXPECT_EQ(chip.channels[n].op[0].multiple_x2, before.channels[n].op[0].multiple_x2);
    EXPECT_EQ(chip.channels[n].op[1].total_level, before.channels[n].op[1].total_level);
    EXPECT_EQ(chip.channels[n].fnum, before.channels[n].fnum);
  }
}

}  // namespace
