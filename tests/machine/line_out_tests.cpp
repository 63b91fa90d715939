// The line output stream: the sample clock, what is kept for readers, the listeners, and writes
// that land on their own sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "chip/opl2.h"
#include "machine/line_out.h"

namespace {

std::vector<int16_t> tapped;
void tap(const int16_t* samples, size_t n) { tapped.insert(tapped.end(), samples, samples + n); }

class LineOut : public ::testing::Test {
 protected:
  void SetUp() override {
    line_set_tap(nullptr);
    line_set_recorder(nullptr);
    line_reset();
    tapped.clear();
  }
  void TearDown() override { line_set_tap(nullptr); }

  // A held sine on channel 1, keyed on at the given sample.
  void start_tone(uint64_t at) {
    for (auto [reg, value] : {std::pair{0x01, 0x20}, {0x23, 0x21}, {0x63, 0xF0}, {0xA0, 0x41}, {0xB0, 0x2A}}) {
      line_write_register(at, uint8_t(reg), uint8_t(value));
    }
  }
};

struct AtUs {
  uint64_t us, sample;
};

class LineSampleAt : public ::testing::TestWithParam<AtUs> {};

TEST_P(LineSampleAt, GivenAClockTimeWhenConvertedThenItIsTheSampleDueThen) {
  EXPECT_EQ(line_sample_at_us(GetParam().us), GetParam().sample);
}

INSTANTIATE_TEST_SUITE_P(Times, LineSampleAt, ::testing::Values(
    AtUs{0, 0}, AtUs{20, 0}, AtUs{21, 1}, AtUs{999'999, 49715}, AtUs{1'000'000, 49716},
    AtUs{1'000'021, 49717},
    AtUs{3'600'000'000ull, 3600ull * 49716},                         // an hour
    AtUs{1'000'000'000'000'000ull, 1'000'000'000ull * 49716},          // 31 years: no overflow
    AtUs{UINT64_MAX, UINT64_MAX / 1'000'000 * 49716 + (UINT64_MAX % 1'000'000) * 49716 / 1'000'000}));

TEST_F(LineOut, GivenAWriteAtASampleWhenItArrivesThenEverythingBeforeIsRenderedFirst) {
  start_tone(5000);
  EXPECT_EQ(line_rendered(), 5000u);
  line_render_to(8000);
  std::vector<int16_t> s(8000);
  line_read(0, s.data(), s.size());
  for (size_t i = 0; i < 5000; i++) ASSERT_EQ(s[i], 0) << i;
  EXPECT_NE(s[5001], 0);
}

TEST_F(LineOut, GivenAWriteForASampleAlreadyRenderedWhenItArrivesThenItTakesEffectAtTheNextOne) {
  line_render_to(1000);
  EXPECT_EQ(line_write_register(400, 0x01, 0x20), 1000u);
  EXPECT_EQ(line_rendered(), 1000u);
}

TEST_F(LineOut, GivenMoreThanIsKeptWhenReadThenOldAndFutureSamplesReadAsZero) {
  line_set_tap(tap);
  start_tone(0);
  const uint64_t total = 3 * line_keep_samples + 123;
  line_render_to(total);
  ASSERT_EQ(tapped.size(), total);
  std::vector<int16_t> window(line_keep_samples + 10, 1);
  line_read(total - line_keep_samples - 5, window.data(), window.size());
  for (size_t i = 0; i < 5; i++) EXPECT_EQ(window[i], 0) << "no longer kept " << i;
  for (size_t i = 5; i < line_keep_samples + 5; i++) {
    ASSERT_EQ(window[i], tapped[total - line_keep_samples - 5 + i]) << i;
  }
  for (size_t i = line_keep_samples + 5; i < window.size(); i++) EXPECT_EQ(window[i], 0) << "not yet " << i;
}

// The bench's one call before a conversion: the samples it copies are those a render and a
// read in two calls give, and the line is rendered to the end asked, however little is read.
TEST_F(LineOut, GivenARenderAndReadInOneCallThenItMatchesRenderingThenReading) {
  start_tone(100);
  std::vector<int16_t> once(3);
  line_render_read(2000, 1997, once.data(), once.size());
  EXPECT_EQ(line_rendered(), 2000u);
  std::vector<int16_t> apart(3);
  line_read(1997, apart.data(), apart.size());
  EXPECT_EQ(once, apart);
  EXPECT_NE(once, std::vector<int16_t>(3, 0)) << "the tone is sounding there";
}

TEST_F(LineOut, GivenATapSetLateWhenRenderingGoesOnThenItHearsFromThatSampleOnward) {
  start_tone(0);
  line_render_to(700);
  line_set_tap(tap);
  line_render_to(10000);
  line_set_tap(nullptr);
  line_render_to(12000);
  std::vector<int16_t> s(9300);
  line_read(700, s.data(), s.size());
  EXPECT_EQ(tapped, s);
}

TEST_F(LineOut, GivenASoundingLineWhenResetThenItIsSilentFromSampleZero) {
  start_tone(0);
  line_render_to(5000);
  line_reset();
  EXPECT_EQ(line_rendered(), 0u);
  line_render_to(5000);
  std::vector<int16_t> s(5000, 1);
  line_read(0, s.data(), s.size());
  EXPECT_EQ(s, std::vector<int16_t>(5000, 0));
}

// A silent chip is not rendered sample by sample, but a tone keyed on after a long silence
// sounds as on a chip that rendered every sample of it: the tremolo and vibrato, which run on
// the chip's sample count, are where they would be. The reference is the chip model itself,
// run through the whole silence.
TEST_F(LineOut, GivenALongSilenceWhenAToneFollowsThenItSoundsAsIfEverySampleWasRendered) {
  const uint64_t silence = 100'000'007;   // 33.5 minutes at 49716 Hz, an odd count on purpose
  const std::pair<int, int> tone[] = {{0x01, 0x20}, {0xBD, 0xC0}, {0x23, 0xE1}, {0x63, 0xF0}, {0xA0, 0x41}, {0xB0, 0x2A}};
  line_render_to(silence);
  EXPECT_EQ(line_rendered(), silence);
  for (auto [reg, value] : tone) line_write_register(silence, uint8_t(reg), uint8_t(value));
  line_render_to(silence + 20000);
  std::vector<int16_t> heard(20000);
  line_read(silence, heard.data(), heard.size());

  Opl2Chip chip;
  opl2_reset(chip);
  std::vector<int16_t> piece(1 << 16);
  for (uint64_t done = 0; done < silence;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(piece.size(), silence - done));
    opl2_render(chip, piece.data(), n);
    done += n;
  }
  for (auto [reg, value] : tone) opl2_write(chip, uint8_t(reg), uint8_t(value));
  std::vector<int16_t> expected(20000);
  opl2_render(chip, expected.data(), expected.size());
  EXPECT_EQ(heard, expected);
}

// With a recorder, the silence is recorded in full: every sample, once, all zero.
TEST_F(LineOut, GivenASilentChipWhenRecordedThenEverySampleOfTheSilenceArrives) {
  line_set_recorder(tap);
  line_render_to(1'000'003);
  line_set_recorder(nullptr);
  ASSERT_EQ(tapped.size(), 1'000'003u);
  EXPECT_EQ(std::count(tapped.begin(), tapped.end(), int16_t{0}), 1'000'003);
  std::vector<int16_t> kept(line_keep_samples, 1);
  line_read(1'000'003 - line_keep_samples, kept.data(), kept.size());
  EXPECT_EQ(std::count(kept.begin(), kept.end(), int16_t{0}), static_cast<long>(line_keep_samples));
}

}  // namespace
