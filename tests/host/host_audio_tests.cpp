#include <gtest/gtest.h>

#include "tests/support/test_case_name.h"

#include <cctype>
#include <string>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <utility>
#include <vector>

#include "host/audio_feed.h"
#include "machine/line_out.h"

namespace {


// A synthetic line output: sample i holds stream_value(i); reads count what they asked for.
int16_t (*stream_value)(uint64_t) = nullptr;
uint64_t read_beyond = 0;   // samples asked for past what the test rendered
uint64_t rendered_now = 0;

void read_stream(uint64_t from, int16_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (from + i >= rendered_now) ++read_beyond;
    out[i] = stream_value(from + i);
  }
}

int16_t ramp(uint64_t i) { return static_cast<int16_t>(2 * (i % 10000)); }
int16_t constant(uint64_t) { return 1000; }

class HostLineFeed : public ::testing::Test {
 protected:
  void SetUp() override {
    stream_value = ramp;
    read_beyond = 0;
  }
  std::vector<int16_t> fill(int n, uint64_t rendered) {
    rendered_now = rendered;
    std::vector<int16_t> out(n, -1);
    feed.fill(out.data(), n, rendered, read_stream);
    return out;
  }
  LineFeed feed;
};

TEST_F(HostLineFeed, AtTheLineRateItPlaysTheStreamTheLagBehind) {
  feed.configure(line_rate_hz, 500, 256);
  std::vector<int16_t> out = fill(256, 5000);
  for (int k = 0; k < 256; ++k) ASSERT_EQ(out[k], ramp(4500 + k)) << k;
  out = fill(256, 5256);   // the next callback, one buffer later
  for (int k = 0; k < 256; ++k) ASSERT_EQ(out[k], ramp(4756 + k)) << k;
  EXPECT_EQ(read_beyond, 0u);
}

TEST_F(HostLineFeed, AtTwiceTheRateItInterpolatesBetweenSamples) {
  feed.configure(2 * line_rate_hz, 500, 256);
  std::vector<int16_t> out = fill(8, 5000);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(out[k], 9000 + k) << k;   // ramp(4500) = 9000, step 2
}

TEST_F(HostLineFeed, BeforeTheLagHasBeenRenderedItIsSilent) {
  feed.configure(48000, 500, 256);
  for (int16_t v : fill(256, 499)) ASSERT_EQ(v, 0);
}

// The renderer stalls (no new samples between two callbacks): what has not been rendered is
// never played; the last rendered sample is held, so there is no drop to zero.
TEST_F(HostLineFeed, AStalledStreamHoldsTheLastSampleInsteadOfClicking) {
  stream_value = constant;
  feed.configure(48000, 300, 256);
  fill(256, 10000);
  for (int i = 0; i < 3; ++i)
    for (int16_t v : fill(256, 10000)) ASSERT_EQ(v, 1000);
  EXPECT_EQ(read_beyond, 0u);
}

struct DriftCase {
  const char* what;
  uint32_t device_rate_hz;
  double clock_ratio;   // the program's clock against the device's
};

class HostLineFeedDrift : public HostLineFeed, public ::testing::WithParamInterface<DriftCase> {};

// Over a minute of callbacks the read position never jumps, though the two clocks disagree:
// each callback moves it on by one buffer's worth of line samples, give or take the 0.2 % the
// step may change. Callbacks that come evenly need no more than one buffer and a small margin
// (under 2 ms), wherever the feed started.
TEST_P(HostLineFeedDrift, KeepsTheLagSteadyWithoutJumps) {
  const DriftCase& c = GetParam();
  constexpr int frames = 256;
  feed.configure(c.device_rate_hz, 800, frames);
  double nominal = frames * double(line_rate_hz) / c.device_rate_hz;
  double rendered = 20000;
  int callbacks = 60 * c.device_rate_hz / frames;
  double lag_now = 0;
  for (int i = 0; i < callbacks; ++i) {
    rendered += nominal * c.clock_ratio;
    double before = feed.position();
    lag_now = rendered - before;
    fill(frames, static_cast<uint64_t>(rendered));
    if (i > 0) {
      ASSERT_NEAR(feed.position() - before, nominal, nominal * 0.0021) << c.what << ", callback " << i;
    }
  }
  EXPECT_GT(lag_now, nominal) << c.what;
  EXPECT_LT(lag_now, nominal + 0.002 * line_rate_hz) << c.what;
  EXPECT_EQ(read_beyond, 0u) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Clocks, HostLineFeedDrift, ::testing::Values(
    DriftCase{"same clocks", 48000, 1.0},
    DriftCase{"program clock 0.1 % fast", 48000, 1.001},
    DriftCase{"program clock 0.1 % slow", 44100, 0.999}),
    CaseName());

// The first fill after a rest: the sound that woke the output (line sample `from`) starts the
// stream, the fill holds what of it is rendered but for a margin of at most 2 ms, and the fills
// that follow at the device's pace go on from there without a jump and without reading what
// is not rendered. A wake that came just now starts a little earlier, on silence.
struct WakeCase {
  const char* what;
  uint64_t woke_ago;   // line samples rendered since the wake
};
void PrintTo(const WakeCase& c, std::ostream* os) { *os << c.what; }

class HostLineFeedWake : public HostLineFeed, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(HostLineFeedWake, StartsAtTheSoundAndGoesOnAtThePace) {
  const WakeCase& c = GetParam();
  constexpr int frames = 256;
  feed.configure(line_rate_hz, 500, frames);   // one line sample a frame: ramp(k) is sample k
  uint64_t rendered = 3000;   // the ramp climbs without a wrap through all the fills
  const uint64_t from = rendered - c.woke_ago;
  const int now = feed.start_at(from, rendered);
  const uint64_t two_ms = line_rate_hz / 500;
  EXPECT_LE(uint64_t(now), c.woke_ago) << c.what;
  EXPECT_GE(uint64_t(now) + two_ms, c.woke_ago) << c.what;
  std::vector<int16_t> played;
  for (int done = 0; done < now; done += frames) {
    std::vector<int16_t> out = fill(std::min(frames, now - done), rendered);
    played.insert(played.end(), out.begin(), out.end());
  }
  if (now > 0) {
    EXPECT_EQ(played[0], ramp(from)) << c.what;
  }
  for (int k = 0; k < 20; ++k) {
    rendered += frames;
    std::vector<int16_t> out = fill(frames, rendered);
    if (k == 0 && now == 0) {
      EXPECT_LE(out[0], ramp(from)) << c.what;
    }
    played.insert(played.end(), out.begin(), out.end());
  }
  for (size_t i = 1; i < played.size(); ++i) {
    const int advance = (played[i] - played[i - 1]) / 2;   // the ramp climbs 2 a sample
    ASSERT_TRUE(advance >= 0 && advance <= 2) << c.what << ", sample " << i;
  }
  EXPECT_EQ(read_beyond, 0u) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Wakes, HostLineFeedWake, ::testing::Values(
    WakeCase{"woken 4 ms before the fill", 199},
    WakeCase{"woken 20 ms before, more than a fill", 994},
    WakeCase{"woken just now", 0}),
    CaseName());

// ---- A device whose callbacks come irregularly ------------------------------------------------
//
// The device plays 48 kHz in buffers of 256 frames, one buffer after another; buffer k sounds
// from (k + 1) periods on. What varies is when its callback runs: a device (or sound server)
// that holds several buffers asks for them in bursts, and an audio thread wakes early. The
// program's clock says how far the line has been rendered at each callback. The feed has to
// give the device the line at one steady delay without ever playing a sample not yet rendered.

// The line as a ramp, one step per sample: a played sample tells where it was read (the
// interpolation truncates, so the value is the whole part of the read position).
constexpr int ramp_span = 30000;
int16_t unit_ramp(uint64_t i) { return static_cast<int16_t>(i % ramp_span); }
// The sample played between the ramp's last value and its wrap to 0 tells nothing.
bool interpolated_across_wrap(const std::vector<int16_t>& v, size_t i) {
  return v[i - 1] >= ramp_span - 3 || v[i] >= ramp_span - 3;
}

constexpr uint32_t device_hz = 48000;
constexpr int buffer_frames = 256;
constexpr double period_us = buffer_frames * 1e6 / device_hz;   // 5.33 ms
constexpr uint32_t start_lag = 562;   // one buffer and 6 ms, in line samples, as the host sets

// Callback k's time in microseconds (never before callback k - 1's).
using Schedule = double (*)(int k);

double regular(int k) { return k * period_us; }
// Two callbacks back to back, then a pause of two periods (10.7 ms).
double in_pairs(int k) { return (k / 2) * 2 * period_us; }
// Four at a time every four periods (21.3 ms), as a sound server with a deep buffer asks.
double in_fours(int k) { return (k / 4) * 4 * period_us; }
// A thread that wakes up to 8 ms early, at random (fixed seed), but never out of order.
double jittery(int k) {
  static std::vector<double> times;
  if (times.empty()) {
    uint32_t seed = 12345;
    for (int i = 0; i < 40000; ++i) {
      seed = seed * 1103515245u + 12345u;
      double early = (seed >> 8) % 8000;
      times.push_back(std::max(i * period_us - early, times.empty() ? 0.0 : times.back()));
    }
  }
  return times[static_cast<size_t>(k)];
}
// Even, but once, after 5 s, eight callbacks at once: a burst deeper than any before.
double one_deep_burst(int k) { return k >= 940 && k < 948 ? 940 * period_us : k * period_us; }

struct BurstCase {
  const char* what;
  Schedule schedule;
  double clock_ratio;   // the program's clock against the device's
};
void PrintTo(const BurstCase& c, std::ostream* os) { *os << c.what; }

class HostLineFeedBursts : public HostLineFeed, public ::testing::WithParamInterface<BurstCase> {
 protected:
  struct Played {
    std::vector<int16_t> out;        // every sample the device played
    std::vector<double> delay_ms;    // per callback: from its first sample's render to its sound
  };
  // Runs the device for `seconds`, the line's clock 0.5 s ahead of the device's start. From
  // callback `stall_at` on, everything (the callbacks and the sound) is `stall_us` later: the
  // device stopped for that long, as when its thread was held up.
  Played run(const BurstCase& c, double seconds, int stall_at = -1, double stall_us = 0) {
    stream_value = unit_ramp;
    constexpr double start_us = 500000;
    feed.configure(device_hz, start_lag, buffer_frames);
    Played played;
    int callbacks = static_cast<int>(seconds * 1e6 / period_us);
    for (int k = 0; k < callbacks; ++k) {
      double late_us = stall_at >= 0 && k >= stall_at ? stall_us : 0;
      double now_us = (start_us + c.schedule(k) + late_us) * c.clock_ratio;
      auto rendered = static_cast<uint64_t>(now_us * line_rate_hz / 1e6);
      double first = feed.position();
      std::vector<int16_t> out = fill(buffer_frames, rendered);
      played.out.insert(played.out.end(), out.begin(), out.end());
      double sound_us = (start_us + (k + 1) * period_us + late_us) * c.clock_ratio;
      played.delay_ms.push_back((sound_us - first * 1e6 / line_rate_hz) / 1000);
    }
    return played;
  }
  // Where, after `from`, a played sample's read position is not one step (1.0357 line
  // samples, give or take the 0.2 % the step may change) on from the one before: a sample
  // held, skipped or repeated. Over a buffer the positions must also add up to the step.
  static std::vector<size_t> breaks(const std::vector<int16_t>& v, size_t from) {
    const double per_buffer = buffer_frames * double(line_rate_hz) / device_hz;
    std::vector<size_t> found;
    for (size_t i = std::max<size_t>(from, 1); i + buffer_frames < v.size(); ++i) {
      if (interpolated_across_wrap(v, i) || interpolated_across_wrap(v, i + 1)) continue;
      int advance = (v[i + 1] - v[i] + ramp_span) % ramp_span;
      bool wrong = advance < 1 || advance > 2;
      if (i % buffer_frames == 0 && !interpolated_across_wrap(v, i + buffer_frames)) {
        int buffer_advance = (v[i + buffer_frames] - v[i] + ramp_span) % ramp_span;
        wrong |= std::fabs(buffer_advance - per_buffer) > per_buffer * 0.0021 + 1;
      }
      // What lies within two buffers of a break belongs to it.
      if (wrong && (found.empty() || i > found.back() + 2 * buffer_frames)) found.push_back(i);
    }
    return found;
  }
  // The smallest and largest delay over callbacks [from, to).
  static std::pair<double, double> delay_range(const Played& p, size_t from, size_t to) {
    auto [lo, hi] = std::minmax_element(p.delay_ms.begin() + from, p.delay_ms.begin() + to);
    return {*lo, *hi};
  }
};

// Once started, the device hears the line as it was rendered, without a sample held, skipped
// or repeated, at one delay under 30 ms.
TEST_P(HostLineFeedBursts, PlaysTheLineContinuouslyAtOneDelay) {
  const BurstCase& c = GetParam();
  Played played = run(c, 20);
  std::vector<size_t> found = breaks(played.out, device_hz / 2);   // half a second to settle
  EXPECT_TRUE(found.empty()) << c.what << ": " << found.size() << " breaks, the first at sample "
                             << (found.empty() ? 0 : found[0]);
  auto [lo, hi] = delay_range(played, played.delay_ms.size() / 2, played.delay_ms.size());
  EXPECT_LT(hi, 30) << c.what;          // a register write is heard within 30 ms
  EXPECT_LT(hi - lo, 1.5) << c.what;    // at one delay: the step's small changes only
  EXPECT_EQ(read_beyond, 0u) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Schedules, HostLineFeedBursts, ::testing::Values(
    BurstCase{"regular", regular, 1.0},
    BurstCase{"in pairs", in_pairs, 1.0},
    BurstCase{"in fours", in_fours, 1.0},
    BurstCase{"jittery", jittery, 1.0},
    BurstCase{"regular, program clock 0.1 % fast", regular, 1.001},
    BurstCase{"in fours, program clock 0.1 % fast", in_fours, 1.001},
    BurstCase{"jittery, program clock 0.1 % slow", jittery, 0.999}),
    CaseName());

// A burst deeper than any before needs samples not yet rendered: the feed moves back (more
// than once, as it cannot know how deep the burst goes). That leaves it far behind once the
// device is even again, so a quarter of a second on it moves on once, to the delay it had
// before, and plays on from there without a break.
TEST_F(HostLineFeedBursts, ADeeperBurstThanAnyBeforeBreaksOnlyWhileItLasts) {
  Played played = run(BurstCase{"one deep burst", one_deep_burst, 1.0}, 20);
  std::vector<size_t> found = breaks(played.out, device_hz / 2);
  ASSERT_GE(found.size(), 2u);
  EXPECT_GE(found.front(), 940u * buffer_frames);
  for (size_t i = 0; i + 1 < found.size(); ++i) EXPECT_LT(found[i], 948u * buffer_frames);
  double moved_on_after_ms = (double(found.back()) / buffer_frames - 948) * period_us / 1000;
  EXPECT_LT(moved_on_after_ms, 300);
  size_t moved_on = found.back() / buffer_frames + 2;   // the first callback at the new place
  EXPECT_LT(delay_range(played, moved_on, played.delay_ms.size()).second, 30);
  EXPECT_NEAR(played.delay_ms.back(), played.delay_ms[939], 1.0);
}

// The device stopped for 100 ms and then went on where it was. The feed goes on playing the
// line continuously, now 100 ms late, until it is clear that this is no passing burst; then it
// moves on once and the delay is what it was before.
TEST_F(HostLineFeedBursts, AfterAStallItCatchesUpWithOneMove) {
  Played played = run(BurstCase{"regular", regular, 1.0}, 10, 1000, 100000);
  std::vector<size_t> found = breaks(played.out, device_hz / 2);
  ASSERT_EQ(found.size(), 1u);
  double caught_up_after_ms = (double(found[0]) / buffer_frames - 1000) * period_us / 1000;
  EXPECT_GT(caught_up_after_ms, 200);   // a quarter of a second far behind
  EXPECT_LT(caught_up_after_ms, 300);
  EXPECT_NEAR(played.delay_ms.back(), played.delay_ms[999], 1.0);
  // The move is eased in over a millisecond (48 samples), never made in one step.
  const std::vector<int16_t>& v = played.out;
  size_t at = found[0];   // the last sample before the move
  for (int advance = 1; advance == 1 || advance == 2; ++at)
    advance = (v[at + 2] - v[at + 1] + ramp_span) % ramp_span;
  double move = (v[at + 61] - v[at]) - 61 * double(line_rate_hz) / device_hz;
  ASSERT_GT(std::fabs(move), 1000);
  for (size_t k = at; k < at + 60; ++k)
    EXPECT_LE(std::abs(v[k + 1] - v[k]), std::fabs(move) / 25 + 3) << "sample " << k - at;
}

// ---- Capture -------------------------------------------------------------------------------

struct CaptureCase {
  const char* what;
  uint64_t written;
  uint32_t block;
  int64_t elapsed_us;
  uint64_t kept;
  uint64_t expected;
};

class HostCaptureIndex : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(HostCaptureIndex, WalksThroughTheNewestBlock) {
  const CaptureCase& c = GetParam();
  EXPECT_EQ(capture_sample_index(c.written, c.block, c.elapsed_us, 48000, c.kept), c.expected)
      << c.what;
}

INSTANTIATE_TEST_SUITE_P(Reads, HostCaptureIndex, ::testing::Values(
    CaptureCase{"as the block arrives: its first sample", 1000, 256, 0, 4096, 744},
    CaptureCase{"1 ms later: 48 samples on", 1000, 256, 1000, 4096, 792},
    CaptureCase{"the next block is late: the newest", 1000, 256, 1000000, 4096, 999},
    CaptureCase{"the first block, shorter than usual", 100, 256, 0, 4096, 0},
    CaptureCase{"a block larger than the ring", 10000, 8192, 0, 4096, 5904},
    CaptureCase{"a moment 1 ms before the block came: 48 samples back", 1000, 256, -1000, 4096, 696},
    CaptureCase{"a moment long before: the oldest still held", 10000, 256, -1000000, 4096, 5904}),
    CaseName());

}  // namespace
