// The capture's read span: reads of the host's capture start far enough behind the newest
// sample to walk on through the signal until the next block comes, however the sound server
// hands the blocks over.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/audio_feed.h"

namespace {

constexpr uint32_t rate_hz = 48000;
constexpr uint32_t block = 256;        // 5333 us at 48 kHz
constexpr uint64_t block_us = 5333;

// A capture device's schedule: `per_burst` blocks back to back, a burst every per_burst blocks'
// time, `late_us` added to every `late_every`-th burst (0: none).
struct Schedule {
  int per_burst;
  uint64_t late_us = 0;
  int late_every = 0;
};

// Feeds `bursts` more bursts into span (and counts the samples written, *written from 0 on a
// fresh span); returns the arrival times. A second feed goes on where the first stopped, at the
// samples' own pace.
std::vector<uint64_t> feed(CaptureSpan& span, const Schedule& s, int bursts, uint64_t* written) {
  std::vector<uint64_t> arrivals;
  uint64_t t = 1000000 + *written * 1000000 / rate_hz;
  for (int b = 0; b < bursts; ++b) {
    t += block_us * s.per_burst;
    if (s.late_every > 0 && b % s.late_every == s.late_every - 1) t += s.late_us;
    for (int k = 0; k < s.per_burst; ++k) {
      span.note_block(block, t + 10 * k, rate_hz);
      *written += block;
      arrivals.push_back(t + 10 * k);
    }
  }
  return arrivals;
}

TEST(CaptureSpan, CoversTheLargestBurstOrWait) {
  struct Case { const char* what; Schedule s; uint32_t low, high; };
  const Case cases[] = {
      {"even blocks", {1}, 256, 256},
      {"pairs", {2}, 512, 512},
      {"four at once", {4}, 1024, 1024},
      // 5333 + 2400 us of waiting: 371 samples at 48 kHz
      {"a block 2.4 ms late now and then", {1, 2400, 20}, 371, 372},
  };
  for (const Case& c : cases) {
    CaptureSpan span;
    uint64_t written = 0;
    feed(span, c.s, 100, &written);
    EXPECT_GE(span.span(), c.low) << c.what;
    EXPECT_LE(span.span(), c.high) << c.what;
  }
}

TEST(CaptureSpan, ShrinksOnlySlowly) {
  CaptureSpan span;
  uint64_t written = 0;
  feed(span, {4}, 50, &written);
  ASSERT_EQ(span.span(), 1024u);
  feed(span, {1}, 100, &written);
  EXPECT_GT(span.span(), 900u) << "a hundred even blocks later the bursts are still covered";
  feed(span, {1}, 5000, &written);
  EXPECT_EQ(span.span(), 256u);
}

// A sound server that hands the capture over in pieces of 24 samples every 500 us, and pauses
// for 3 ms once every 27 ms. The span still covers the pause when the next one comes, and the
// reads every 48 us through the next pause walk on (forgotten a sample a piece, the span would have fallen
// back to one piece long before).
TEST(CaptureSpan, SmallPiecesWithPausesNowAndThen) {
  constexpr uint32_t piece = 24;
  constexpr uint64_t piece_us = 500, pause_us = 3000, pieces_between = 54;
  CaptureSpan span;
  uint64_t t = 1000000, written = 0;
  for (int pause = 0; pause < 40; ++pause) {
    for (uint64_t k = 0; k < pieces_between; ++k) {
      t += piece_us;
      span.note_block(piece, t, rate_hz);
      written += piece;
    }
    t += pause_us;
  }
  // 3.5 ms without a piece at 48 kHz: 168 samples, less 27 ms of forgetting at 2 ms a second
  EXPECT_EQ(span.span(), 166u);
  uint64_t previous = 0;
  int repeats = 0;
  for (uint64_t elapsed = 0; elapsed < pause_us; elapsed += 48) {
    const uint64_t index = capture_sample_index(written, span.span(), elapsed, rate_hz, 1 << 14);
    if (index == previous) ++repeats;
    previous = index;
  }
  EXPECT_EQ(repeats, 0);
}

TEST(CaptureSpan, AStallIsNotFollowed) {
  CaptureSpan span;
  span.note_block(block, 1000000, rate_hz);
  span.note_block(block, 3000000, rate_hz);   // two seconds without a block
  EXPECT_EQ(span.span(), 4800u) << "100 ms at 48 kHz";
}

// A server that caught up after a stall hands over its backlog back to back: 40 blocks, 213 ms
// of sound. The reads do not start that far back (they would reach past what the ring keeps),
// but 100 ms at most.
TEST(CaptureSpan, ABacklogIsNotFollowed) {
  CaptureSpan span;
  uint64_t written = 0;
  feed(span, {40}, 1, &written);
  EXPECT_EQ(span.span(), 4800u) << "100 ms at 48 kHz";
}

// Reads every 45 us (a direct conversion's pace) between the bursts of a device that hands over
// four blocks at once: each read takes a sample later than the one before, never the newest
// one over and over.
TEST(CaptureSpan, ReadsWalkOnBetweenBursts) {
  CaptureSpan span;
  uint64_t written = 0;
  const std::vector<uint64_t> arrivals = feed(span, {4, 1500, 3}, 30, &written);
  // Between the last burst and the next one (21.3 ms, or 22.8 ms when late)
  const uint64_t last = arrivals.back();
  uint64_t previous = 0;
  int repeats = 0;
  for (uint64_t t = last; t < last + 4 * block_us; t += 45) {
    const uint64_t index = capture_sample_index(written, span.span(), t - last, rate_hz, 1 << 14);
    if (index == previous) ++repeats;
    EXPECT_LE(index, written - 1);
    previous = index;
  }
  EXPECT_EQ(repeats, 0);
  // Starting one block behind instead, the reads reach the newest sample after 5.3 ms and stay.
  repeats = 0;
  for (uint64_t t = last; t < last + 4 * block_us; t += 45) {
    const uint64_t index = capture_sample_index(written, block, t - last, rate_hz, 1 << 14);
    if (index == previous) ++repeats;
    previous = index;
  }
  EXPECT_GT(repeats, 300);
}

TEST(CaptureSpan, ShownTimeOfASampleOfANewBlock) {
  struct Case { uint32_t span, frames, j; uint64_t us; };
  const Case cases[] = {
      {256, 256, 0, 0},         // reads start at the new block's first sample
      {256, 256, 10, 208},      // 10 / 48000 s
      {1024, 256, 0, 16000},    // three blocks to walk first
      {200, 256, 30, 0},        // already behind the reads: shown at once
  };
  for (const Case& c : cases)
    EXPECT_EQ(capture_shown_after_us(c.span, c.frames, c.j, rate_hz), c.us)
        << c.span << " " << c.frames << " " << c.j;
}

}  // namespace
