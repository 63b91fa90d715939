#include <gtest/gtest.h>

#include <vector>

#include "machine/speaker.h"

namespace {
class Speaker : public ::testing::Test {
 protected:
  void SetUp() override { speaker_reset(); }
  void TearDown() override { speaker_reset(); }
};

TEST_F(Speaker, SoundAndNosoundSetTheToneAndCountBeeps) {
  EXPECT_EQ(speaker_hz(), 0u);
  sound(1000);
  EXPECT_EQ(speaker_hz(), 1000u);
  nosound();
  sound(440);
  EXPECT_EQ(speaker_hz(), 440u);
  EXPECT_EQ(speaker_sound_calls(), 2u);
  nosound();
  EXPECT_EQ(speaker_hz(), 0u);
  EXPECT_EQ(speaker_sound_calls(), 2u);
}

TEST_F(Speaker, SilentSpeakerLeavesTheMixAlone) {
  std::vector<int16_t> out(100, 123);
  speaker_mix(out.data(), 100, 48000);
  for (int16_t s : out) EXPECT_EQ(s, 123);
}

TEST_F(Speaker, SquareWaveHasTheFrequencyAsked) {
  sound(1000);
  std::vector<int16_t> out(48000, 0);
  speaker_mix(out.data(), 48000, 48000);
  int rising = 0;
  for (size_t i = 1; i < out.size(); ++i) rising += out[i - 1] < 0 && out[i] > 0;
  EXPECT_NEAR(rising, 1000, 1);
}

TEST_F(Speaker, MixSaturatesInsteadOfWrapping) {
  sound(100);
  std::vector<int16_t> out(480, 32000);
  speaker_mix(out.data(), 480, 48000);
  for (int16_t s : out) EXPECT_GE(s, 28000);
}
}  // namespace
