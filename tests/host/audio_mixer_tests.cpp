// The mixer's capture side, which every audio backend shares: the capture ring read at its own
// pace, and the watch for the onset of a sound that left the program (the host loopback times
// its conversions by it). Blocks are handed in with their arrival times as a device would.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/audio_mixer.h"

namespace {

constexpr uint32_t rate_hz = 48000;
constexpr int block = 256;             // 5333 us at 48 kHz
constexpr uint64_t block_us = 5333;
constexpr uint64_t start_us = 1'000'000;

class MixerCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    mixer_reset();
    mixer_open_capture(rate_hz);
  }
  void TearDown() override { mixer_reset(); }

  // The next block, every sample `level` but sample `at` (if any), which is `peak`.
  uint64_t give(int level, int at = -1, int peak = 0) {
    std::vector<int16_t> samples(block, static_cast<int16_t>(level));
    if (at >= 0) samples[static_cast<size_t>(at)] = static_cast<int16_t>(peak);
    mixer_take(samples.data(), block, 1, now_);
    const uint64_t arrived = now_;
    now_ += block_us;
    return arrived;
  }
  // The sample a read for the moment at_us takes.
  static int16_t read(uint64_t at_us) {
    int16_t sample = 0;
    mixer_capture_at_steady(at_us, &sample);
    return sample;
  }
  uint64_t now_ = start_us;
};

// Given noise at `noise` before the watch, when a block after it holds one sample of `peak`,
// then the onset is seen only when the peak stands out of the noise.
TEST_F(MixerCapture, AnOnsetStandsOutOfTheNoiseBeforeIt) {
  struct Case { const char* what; int noise, peak; bool seen; };
  const Case cases[] = {
      {"four times the noise is still noise", 100, 400, false},
      {"just above four times the noise", 100, 401, true},
      {"a negative peak counts as its size", 100, -401, true},
      {"on a silent input, -48 dBFS is still nothing", 0, 128, false},
      {"on a silent input, just above -48 dBFS", 0, 129, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    for (int i = 0; i < 8; ++i) give(c.noise);
    ASSERT_TRUE(mixer_watch_onset_at(now_ - 1));
    give(c.noise, 100, c.peak);
    uint64_t shown = 0;
    EXPECT_EQ(mixer_onset_at(&shown), c.seen);
  }
}

// With even blocks the reads start one block behind the newest sample, so sample j of the block
// that has just come is shown j samples' time after it came: sample 96 at 48 kHz, 2 ms later.
TEST_F(MixerCapture, TheOnsetIsShownWhenTheReadsReachIt) {
  for (int i = 0; i < 8; ++i) give(10);
  ASSERT_TRUE(mixer_watch_onset_at(now_ - 1));
  const uint64_t arrived = give(10, 96, 5000);
  uint64_t shown = 0;
  ASSERT_TRUE(mixer_onset_at(&shown));
  EXPECT_EQ(shown, arrived + 2000);
  // The reads show it then, and not a sample sooner.
  EXPECT_EQ(read(shown), 5000);
  EXPECT_EQ(read(shown - 21), 10);
}

// A block that arrived before the sound left the program cannot hold its onset, however loud it
// is: it is noise, and the threshold rises with it. Only blocks that come after the moment count.
TEST_F(MixerCapture, BlocksFromBeforeTheSoundLeftAreNoise) {
  for (int i = 0; i < 8; ++i) give(10);
  ASSERT_TRUE(mixer_watch_onset_at(now_ + block_us - 1));   // the sound leaves after the next block
  give(10, 10, 3000);                                    // arrives before: noise, peak 3000
  uint64_t shown = 0;
  EXPECT_FALSE(mixer_onset_at(&shown));
  give(10, 50, 12000);                                   // not four times 3000: still nothing
  EXPECT_FALSE(mixer_onset_at(&shown));
  const uint64_t arrived = give(10, 50, 12001);
  ASSERT_TRUE(mixer_onset_at(&shown));
  EXPECT_EQ(shown, arrived + 1041);   // 50 samples at 48 kHz, in whole us
}

// The noise includes what was captured just before the watch began (about 43 ms of it), so a
// hum that has been there all along is not taken for the sound.
TEST_F(MixerCapture, TheNoiseIsWhatCameLatelyNotLongAgo) {
  give(0, 0, 8000);                                      // long ago: 16 blocks back
  for (int i = 0; i < 15; ++i) give(0, 200, 300);        // lately: a hum peaking at 300
  ASSERT_TRUE(mixer_watch_onset_at(now_ - 1));
  give(0, 10, 1200);                                     // four times the hum: noise
  uint64_t shown = 0;
  EXPECT_FALSE(mixer_onset_at(&shown));
  give(0, 10, 1201);
  EXPECT_TRUE(mixer_onset_at(&shown));
}

// One watch finds one onset; a new watch forgets it and looks again.
TEST_F(MixerCapture, ANewWatchReplacesTheLast) {
  for (int i = 0; i < 8; ++i) give(0);
  ASSERT_TRUE(mixer_watch_onset_at(now_ - 1));
  const uint64_t first = give(0, 0, 5000);
  give(0, 0, 5000);
  uint64_t shown = 0;
  ASSERT_TRUE(mixer_onset_at(&shown));
  EXPECT_EQ(shown, first);
  ASSERT_TRUE(mixer_watch_onset_at(now_ - 1));
  EXPECT_FALSE(mixer_onset_at(&shown));
  for (int i = 0; i < 8; ++i) give(0);                    // the noise stays what came before it
  const uint64_t second = give(0, 0, 30000);
  ASSERT_TRUE(mixer_onset_at(&shown));
  EXPECT_EQ(shown, second);
}

// Without a capture there is nothing to watch and nothing to read.
TEST_F(MixerCapture, WithoutACaptureThereIsNoWatch) {
  give(0, 0, 5000);
  mixer_close_capture();
  EXPECT_FALSE(mixer_watch_onset_at(now_ - 1));
  EXPECT_EQ(read(now_), 0);
}

// A read is for a moment: one from before the newest block came takes the sample the reads
// showed then, so that reads made late still walk through the signal at its pace; one beyond
// the newest sample is not reached yet, and waits for the next block to be read truly.
TEST_F(MixerCapture, AReadIsForItsMoment) {
  for (int i = 0; i < 8; ++i) give(10);
  const uint64_t first = give(10, 0, 1000);
  const uint64_t second = give(10, 0, 2000);
  int16_t sample = 0;
  EXPECT_TRUE(mixer_capture_at_steady(second, &sample));
  EXPECT_EQ(sample, 2000) << "as the newest block came: its first sample";
  EXPECT_TRUE(mixer_capture_at_steady(second - 1, &sample));
  EXPECT_EQ(sample, 10) << "a microsecond before: the last sample of the block before";
  EXPECT_TRUE(mixer_capture_at_steady(first, &sample));
  EXPECT_EQ(sample, 1000) << "as the block before came: its first sample";
  EXPECT_TRUE(mixer_capture_at_steady(second + block_us, &sample)) << "the newest block's last sample";
  EXPECT_FALSE(mixer_capture_at_steady(second + block_us + 21, &sample)) << "beyond the newest sample";
  EXPECT_EQ(sample, 10) << "meanwhile the newest";
}

// Channels are averaged to mono.
TEST_F(MixerCapture, ChannelsAreAveraged) {
  const int16_t stereo[] = {1000, 3000, -200, -600};
  mixer_take(stereo, 2, 2, now_);
  EXPECT_EQ(read(now_), 2000);
  EXPECT_EQ(read(now_ + 21), -400);
}

}  // namespace
