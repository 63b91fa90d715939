#include "host/audio_mixer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "host/audio_feed.h"
#include "machine/clock.h"
#include "machine/line_out.h"
#include "machine/speaker.h"

namespace {

constexpr uint32_t start_margin_us = 6000;   // a fresh feed starts this far beyond one buffer
constexpr size_t capture_kept = 1u << 14;    // about 0.34 s at 48 kHz
constexpr int least_mix_frames = 256;        // the scratch holds at least this many frames

// An onset stands out when it is this many times the loudest noise of the blocks before it,
// and at least this loud (-48 dBFS; the tone at full level is -12 dBFS).
constexpr int onset_noise_factor = 4;
constexpr int onset_min_peak = 128;
constexpr uint64_t capture_noise_samples = 2048;   // about 43 ms at 48 kHz

struct Output {
  uint32_t rate_hz = 0;
  int frames = 0;                  // the device's buffer
  LineFeed feed;                   // touched only by the audio thread once playing
  std::atomic<uint32_t> feed_lag_us{0};  // the feed's lag, as the last fill saw it
  std::vector<int16_t> line_mix;   // fill scratch: the line, then the sum
  std::vector<int16_t> speaker_mix;  // fill scratch: the speaker alone
  uint64_t woken_by = 0;           // the newest rendered sample when the output was woken
};

struct CaptureRing {
  std::mutex lock;
  bool open = false;
  uint32_t rate_hz = 48000;
  std::array<int16_t, capture_kept> samples{};
  uint64_t written = 0;      // samples captured so far
  uint64_t block_at_us = 0;  // steady time when the newest block arrived
  uint32_t block = 0;        // samples in the newest block
  CaptureSpan span;          // how far behind the newest sample reads start
  bool watching = false;     // looking for an onset after watch_from_us
  uint64_t watch_from_us = 0;   // steady time the watched sound left the program
  int noise_peak = 0;        // loudest sample of the blocks that arrived before it
  bool onset_seen = false;
  uint64_t onset_shown_us = 0;  // steady time from which reads show the onset
};

Output output;
CaptureRing ring;

uint32_t start_lag_samples() {
  return static_cast<uint32_t>(uint64_t{mixer_start_lag_us()} * line_rate_hz / 1000000);
}

void mix_block(int16_t* line, int16_t* speaker, int n) {
  line_render_to_now();
  output.feed.fill(line, n, line_rendered(), line_read);
  output.feed_lag_us = static_cast<uint32_t>(output.feed.lag() * 1e6 / line_rate_hz);
  std::fill_n(speaker, n, int16_t{0});
  speaker_mix(speaker, n, static_cast<int>(output.rate_hz));
  for (int i = 0; i < n; ++i)
    line[i] = static_cast<int16_t>(std::clamp(line[i] + speaker[i], -32768, 32767));
}

int16_t at(uint64_t index) { return ring.samples[index % capture_kept]; }

// A block that arrived before the watched sound left the program is the input's noise; in one
// that arrived after it, the first sample above the noise is the onset. A read shows the
// block's sample j capture_shown_after_us after the block arrived.
void look_for_onset(int frames) {
  const uint64_t first = ring.written - static_cast<uint64_t>(frames);
  if (ring.block_at_us <= ring.watch_from_us) {
    for (int j = 0; j < frames; ++j) ring.noise_peak = std::max(ring.noise_peak, std::abs(int{at(first + j)}));
    return;
  }
  const int threshold = std::max(onset_min_peak, onset_noise_factor * ring.noise_peak);
  for (int j = 0; j < frames; ++j) {
    if (std::abs(int{at(first + j)}) <= threshold) continue;
    ring.onset_seen = true;
    ring.watching = false;
    ring.onset_shown_us = ring.block_at_us + capture_shown_after_us(ring.span.span(), static_cast<uint32_t>(frames),
                                                                    static_cast<uint32_t>(j), ring.rate_hz);
    return;
  }
}

// The program's real clock and the steady time the capture notes differ by a constant: the
// steady time at the clock's start. It is taken from the host's time the clock keeps to, not
// from the clock's own reading, which runs up to a millisecond ahead of the host or behind it.
uint64_t steady_minus_clock_us() { return mixer_steady_us() - clock_shared_us(); }

}  // namespace

void mixer_open_output(uint32_t rate_hz, int frames) {
  output.rate_hz = std::max<uint32_t>(rate_hz, 1);
  output.frames = frames;
  output.line_mix.assign(static_cast<size_t>(std::max(frames, least_mix_frames)), 0);
  output.speaker_mix.assign(output.line_mix.size(), 0);
  output.feed.configure(output.rate_hz, start_lag_samples(), static_cast<int>(output.line_mix.size()));
  output.feed_lag_us = mixer_start_lag_us();
}

void mixer_play(int16_t* out, int frames, int channels) {
  if (clock_virtual()) {  // virtual time has no relation to the device's: stay silent
    std::fill_n(out, frames * channels, int16_t{0});
    output.feed.reset();
    return;
  }
  const int capacity = static_cast<int>(output.line_mix.size());
  for (int done = 0; done < frames;) {
    const int n = std::min(frames - done, capacity);
    mix_block(output.line_mix.data(), output.speaker_mix.data(), n);
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c) out[(done + i) * channels + c] = output.line_mix[static_cast<size_t>(i)];
    done += n;
  }
}

uint32_t mixer_feed_lag_us() { return output.feed_lag_us.load(); }

uint32_t mixer_buffer_us() {
  return output.rate_hz > 0 ? static_cast<uint32_t>(uint64_t(output.frames) * 1000000 / output.rate_hz) : 0;
}

uint32_t mixer_start_lag_us() { return mixer_buffer_us() + start_margin_us; }

bool mixer_quiet() {
  if (clock_virtual()) return true;   // the output plays silence then anyway
  line_render_to_now();
  const uint64_t end = line_rendered();
  if (speaker_hz() != 0) return false;
  // Half the line's history is far more than a fill's worth: enough to look at.
  uint64_t from = static_cast<uint64_t>(output.feed.position());
  from = std::max(from, end - std::min<uint64_t>(end, line_keep_samples / 2));
  int16_t* block = output.line_mix.data();
  for (uint64_t at = from; at < end;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(end - at, output.line_mix.size()));
    line_read(at, block, n);
    if (std::any_of(block, block + n, [](int16_t v) { return v != 0; })) return false;
    at += n;
  }
  output.feed.reset();
  return true;
}

void mixer_wake() {
  line_render_to_now();
  output.woken_by = line_rendered();
}

void mixer_play_woken(int16_t* out, int frames, int channels) {
  std::fill_n(out, frames * channels, int16_t{0});
  if (clock_virtual()) return;
  line_render_to_now();
  output.feed.reset();
  // The second request can come before a fill's time has passed (as soon as the device takes
  // its first block) and ask for a fill or more: this one ends a fill further back, so that
  // the next finds its line rendered. Ended at the margin alone, a key-on 2 s after a wake was
  // heard 1.6-2.8 ms later than in steady play, as after a move of the feed to its start lag.
  const uint64_t rendered = line_rendered();
  const uint64_t a_fill = uint64_t{line_rate_hz} * static_cast<uint64_t>(output.frames) / output.rate_hz;
  const int sound = std::min(frames, output.feed.start_at(output.woken_by, rendered - std::min(rendered, a_fill)));
  if (sound > 0) mixer_play(out + (frames - sound) * channels, sound, channels);
}

void mixer_open_capture(uint32_t rate_hz) {
  std::lock_guard<std::mutex> hold(ring.lock);
  ring.open = true;
  ring.rate_hz = std::max<uint32_t>(rate_hz, 1);
  ring.written = 0;
  ring.span.reset();
  ring.watching = ring.onset_seen = false;
}

void mixer_close_capture() {
  std::lock_guard<std::mutex> hold(ring.lock);
  ring.open = false;
  ring.watching = false;
}

void mixer_take(const int16_t* in, int frames, int channels, uint64_t now_us) {
  if (frames <= 0 || channels <= 0) return;
  std::lock_guard<std::mutex> hold(ring.lock);
  for (int i = 0; i < frames; ++i) {
    int sum = 0;
    for (int c = 0; c < channels; ++c) sum += in[i * channels + c];
    ring.samples[(ring.written + static_cast<uint64_t>(i)) % capture_kept] = static_cast<int16_t>(sum / channels);
  }
  ring.written += static_cast<uint64_t>(frames);
  ring.block = static_cast<uint32_t>(frames);
  ring.block_at_us = now_us;
  ring.span.note_block(ring.block, now_us, ring.rate_hz);
  if (ring.watching) look_for_onset(frames);
}

bool mixer_capture_at_steady(uint64_t at_us, int16_t* sample) {
  std::lock_guard<std::mutex> hold(ring.lock);
  *sample = 0;
  if (!ring.open) return true;
  if (ring.written == 0) return false;
  const int64_t elapsed = static_cast<int64_t>(at_us) - static_cast<int64_t>(ring.block_at_us);
  const uint32_t span = ring.span.span();
  *sample = at(capture_sample_index(ring.written, span, elapsed, ring.rate_hz, capture_kept));
  return capture_reached(span, elapsed, ring.rate_hz);
}

bool mixer_watch_onset_at(uint64_t since_us) {
  std::lock_guard<std::mutex> hold(ring.lock);
  ring.watching = ring.open;
  ring.watch_from_us = since_us;
  ring.onset_seen = false;
  // The noise: the loudest of the samples captured lately, and of any block still to come
  // from before the sound left.
  ring.noise_peak = 0;
  const uint64_t lately = std::min<uint64_t>(ring.written, capture_noise_samples);
  for (uint64_t i = ring.written - lately; i < ring.written; ++i)
    ring.noise_peak = std::max(ring.noise_peak, std::abs(int{at(i)}));
  return ring.watching;
}

bool mixer_onset_at(uint64_t* shown_us) {
  std::lock_guard<std::mutex> hold(ring.lock);
  if (!ring.onset_seen) return false;
  *shown_us = ring.onset_shown_us;
  return true;
}

uint64_t mixer_steady_us() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

void mixer_reset() {
  {
    std::lock_guard<std::mutex> hold(ring.lock);
    ring.open = ring.watching = ring.onset_seen = false;
    ring.written = 0;
    ring.block = 0;
    ring.block_at_us = 0;
    ring.noise_peak = 0;
    ring.span.reset();
    ring.rate_hz = 48000;
  }
  output.rate_hz = 0;
  output.frames = 0;
  output.feed.reset();
  output.feed_lag_us = 0;
}

bool mixer_capture_at(uint64_t at_us, int16_t* sample) {
  return mixer_capture_at_steady(at_us + steady_minus_clock_us(), sample);
}

bool mixer_capture_watch_onset(uint64_t since_us) {
  return mixer_watch_onset_at(since_us + steady_minus_clock_us());
}

bool mixer_capture_onset_us(uint64_t* shown_us) {
  const uint64_t offset = steady_minus_clock_us();
  uint64_t steady = 0;
  if (!mixer_onset_at(&steady)) return false;
  *shown_us = steady > offset ? steady - offset : 0;
  return true;
}
