#include "host/audio_feed.h"

#include <algorithm>
#include <cmath>

#include "machine/line_out.h"

namespace {
constexpr double max_step_change = 0.002;   // +-0.2 %: covers any crystal's drift
constexpr double margin_s = 0.0015;         // headroom the earliest callbacks keep
constexpr double steer_s = 0.25;            // an error in the headroom is made good over this
// The smallest headroom (and the largest lag) seen is forgotten at 2 ms a second: as fast as
// the step can move the read position, so that the steering follows a device whose pattern
// has settled, yet a burst that comes every few seconds is still remembered when it recurs.
constexpr double forget_per_s = 0.002;
constexpr double far_behind_s = 0.040;      // more headroom than any device's bursts need...
constexpr double far_behind_for_s = 0.25;   // ...for this long: the feed was stalled
}  // namespace

void LineFeed::configure(uint32_t device_rate_hz, uint32_t start_lag, int max_frames) {
  device_rate_hz_ = std::max(device_rate_hz, 1u);
  nominal_step_ = (static_cast<uint64_t>(line_rate_hz) << frac_bits) / device_rate_hz_;
  start_lag_ = start_lag;
  bridge_frames_ = static_cast<int>(std::max(device_rate_hz_ / 1000, 1u));   // 1 ms
  // A fill reads n steps of at most nominal * (1 + max change), plus both ends.
  size_t most = static_cast<size_t>(std::ceil(max_frames * (nominal_step_ * (1 + max_step_change)) /
                                              (1u << frac_bits))) + 3;
  window_.assign(most, 0);
  reset();
}

void LineFeed::reset() { started_ = false; }

int LineFeed::start_at(uint64_t from, uint64_t rendered) {
  // The last sample a fill reads is interpolated towards the one after it.
  const auto keep = static_cast<uint64_t>(std::ceil(margin_s * line_rate_hz)) + 1;
  const uint64_t end = rendered - std::min(rendered, keep);
  const uint64_t start = std::min(from, end);
  start_from(start);
  return static_cast<int>(((end - start) << frac_bits) / nominal_step_);
}

double LineFeed::position() const { return static_cast<double>(pos_) / (1u << frac_bits); }

void LineFeed::anchor(uint64_t rendered) { start_from(rendered - std::min<uint64_t>(rendered, start_lag_)); }

// The steering starts neutral, at the margin, and learns the device's pattern from there.
void LineFeed::start_from(uint64_t position) {
  pos_ = position << frac_bits;
  floor_ = margin_s * line_rate_hz;
  peak_lag_ = start_lag_;
  far_behind_frames_ = 0;
  moved_ = started_;   // the start itself follows silence and needs no bridge
  started_ = true;
}

void LineFeed::bridge(int16_t* out, int n) {
  if (moved_) {
    bridge_step_ = held_ - out[0];
    bridge_left_ = bridge_frames_;
    moved_ = false;
  }
  // A raised cosine: the difference fades without a kink of its own at either end.
  constexpr double pi = 3.14159265358979323846;
  for (int k = 0; k < n && bridge_left_ > 0; ++k, --bridge_left_) {
    double done = static_cast<double>(bridge_frames_ - bridge_left_ + 1) / (bridge_frames_ + 1);
    double eased = out[k] + bridge_step_ * 0.5 * (1 + std::cos(pi * done));
    out[k] = static_cast<int16_t>(std::clamp(std::lround(eased), -32768l, 32767l));
  }
}

// Rendered line left beyond the last sample a fill of n at this step would read.
double LineFeed::headroom(uint64_t rendered, uint64_t step, int n) const {
  double last = static_cast<double>(pos_ + step * static_cast<uint64_t>(n - 1)) / (1u << frac_bits);
  return static_cast<double>(rendered) - 1 - last;
}

// The step for the next n samples: the smallest recent headroom beyond the margin is made
// good over steer_s, within the limit. Moves the read position first where it has to.
uint64_t LineFeed::steer(uint64_t rendered, int n) {
  double change = std::clamp((floor_ - margin_s * line_rate_hz) / (steer_s * line_rate_hz),
                             -max_step_change, max_step_change);
  uint64_t step = static_cast<uint64_t>(std::llround(nominal_step_ * (1 + change)));
  double room = headroom(rendered, step, n);
  far_behind_frames_ = room > far_behind_s * line_rate_hz ? far_behind_frames_ + n : 0;
  if (room < 0 || far_behind_frames_ > far_behind_for_s * device_rate_hz_) {
    anchor(rendered);
    step = nominal_step_;
    room = headroom(rendered, step, n);
  }
  double forget = forget_per_s * line_rate_hz * n / device_rate_hz_;
  floor_ = std::min(room, floor_ + forget);
  peak_lag_ = std::max(static_cast<double>(rendered) - position(), peak_lag_ - forget);
  return step;
}

// Linear interpolation from the read position at the given step.
void LineFeed::interpolate(int16_t* out, int n, uint64_t rendered, uint64_t step, LineReadFn read) {
  uint64_t first = pos_ >> frac_bits;
  uint64_t last = ((pos_ + step * static_cast<uint64_t>(n - 1)) >> frac_bits) + 1;
  size_t count = std::min<size_t>(static_cast<size_t>(last - first + 1), window_.size());
  // A start lag shorter than a fill leaves its end unrendered: the last rendered sample is
  // held there.
  size_t have = rendered > first ? std::min<size_t>(static_cast<size_t>(rendered - first), count) : 0;
  read(first, window_.data(), have);
  std::fill(window_.begin() + have, window_.begin() + count, have > 0 ? window_[have - 1] : held_);

  for (int k = 0; k < n; ++k) {
    uint64_t p = pos_ + step * static_cast<uint64_t>(k);
    size_t i = std::min<size_t>(static_cast<size_t>((p >> frac_bits) - first), count - 2);
    int64_t frac = static_cast<int64_t>(p & ((1u << frac_bits) - 1));
    int64_t a = window_[i], b = window_[i + 1];
    out[k] = static_cast<int16_t>(a + (((b - a) * frac) >> frac_bits));
  }
}

void LineFeed::fill(int16_t* out, int n, uint64_t rendered, LineReadFn read) {
  if (n <= 0) return;
  if (!started_) {
    if (rendered < start_lag_) {  // the stream has only just begun
      std::fill_n(out, n, held_);
      return;
    }
    anchor(rendered);
  }
  uint64_t step = steer(rendered, n);
  interpolate(out, n, rendered, step, read);
  bridge(out, n);
  held_ = out[n - 1];
  pos_ += step * static_cast<uint64_t>(n);
}

namespace {
// Whole samples in a time, rounded down: a moment a microsecond before a sample lies in the one
// before it.
int64_t samples_in(int64_t elapsed_us, uint32_t rate_hz) {
  const int64_t scaled = elapsed_us * int64_t{rate_hz};
  return scaled >= 0 ? scaled / 1000000 : -((-scaled + 999999) / 1000000);
}
}  // namespace

uint64_t capture_sample_index(uint64_t written, uint32_t block, int64_t elapsed_us,
                              uint32_t rate_hz, uint64_t kept) {
  const int64_t since = samples_in(elapsed_us, rate_hz);
  const int64_t oldest = written > kept ? static_cast<int64_t>(written - kept) : 0;
  const int64_t start = written > block ? static_cast<int64_t>(written - block) : 0;
  return static_cast<uint64_t>(std::clamp(start + since, oldest, static_cast<int64_t>(written - 1)));
}

bool capture_reached(uint32_t block, int64_t elapsed_us, uint32_t rate_hz) {
  return samples_in(elapsed_us, rate_hz) < int64_t{block};
}

constexpr uint64_t capture_span_max_us = 100000;
// The span forgotten a second: 2 ms of it, or a fifth of it when that is more (a large span,
// left by a stall, falls back within seconds).
constexpr double capture_span_forget_s_per_s = 0.002;
constexpr double capture_span_forget_part_per_s = 0.2;

void CaptureSpan::note_block(uint32_t frames, uint64_t now_us, uint32_t rate_hz) {
  const uint32_t rate = std::max<uint32_t>(rate_hz, 1);
  const uint64_t quarter_block_us = uint64_t{frames} * 1000000 / rate / 4;
  // A longer silence of the device is a stall, not its pace: it is not followed.
  const uint64_t since_us = started_ ? std::min<uint64_t>(now_us - last_us_, capture_span_max_us) : 0;
  uint32_t wait = 0;
  if (!started_ || now_us - last_us_ > quarter_block_us) {
    wait = static_cast<uint32_t>(since_us * rate / 1000000);
    burst_ = 0;
  }
  started_ = true;
  burst_ += frames;
  last_us_ = now_us;
  const double forget = static_cast<double>(since_us) / 1e6 *
                       std::max(capture_span_forget_s_per_s * rate, capture_span_forget_part_per_s * span_);
  const double most = static_cast<double>(capture_span_max_us) * rate / 1e6;
  span_ = std::min(std::max({static_cast<double>(burst_), static_cast<double>(wait), span_ - forget}), most);
}

uint64_t capture_shown_after_us(uint32_t span, uint32_t frames, uint32_t j, uint32_t rate_hz) {
  const int64_t behind = int64_t{span} - frames + j;   // samples the reads still walk first
  return behind <= 0 ? 0 : static_cast<uint64_t>(behind) * 1000000 / std::max<uint32_t>(rate_hz, 1);
}
