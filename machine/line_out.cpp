#include "machine/line_out.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

#include "chip/opl2.h"
#include "machine/clock.h"

namespace {

// The chip and the samples it made, shared by the program's thread (register writes) and the
// host's audio thread (reads): one lock guards all of it. The count rendered is written under
// the lock and may be read without it: the bench asks it before every conversion.
struct LineState {
  std::mutex lock;
  Opl2Chip chip;
  std::array<int16_t, line_keep_samples> ring{};  // sample s lives at s % line_keep_samples
  std::atomic<uint64_t> rendered{0};              // samples [0, rendered) exist
  LineTap tap = nullptr;
  LineTap recorder = nullptr;
  LineRegisterTap register_tap = nullptr;
  std::atomic<LineWake> wake{nullptr};

  LineState() { opl2_reset(chip); }
};

LineState& line() {
  static LineState state;
  return state;
}

constexpr size_t render_piece_samples = 4096;   // small enough to keep the listeners' calls short

// A silent chip costs nothing per sample: listeners get its silence in blocks, the ring is
// cleared only where it keeps the end of the stretch, and when nobody listens the part the ring
// does not keep is skipped at once.
void render_locked(LineState& s, uint64_t sample) {
  static const std::array<int16_t, render_piece_samples> silence{};
  uint64_t rendered = s.rendered.load(std::memory_order_relaxed);
  while (rendered < sample) {
    const bool silent = opl2_silent(s.chip);
    const uint64_t gap = sample - rendered;
    if (silent && s.tap == nullptr && s.recorder == nullptr && gap > line_keep_samples) {
      opl2_skip_silence(s.chip, gap - line_keep_samples);
      rendered += gap - line_keep_samples;
      continue;
    }
    const size_t at = size_t(rendered % line_keep_samples);
    const size_t n = size_t(std::min<uint64_t>({gap, line_keep_samples - at, render_piece_samples}));
    int16_t* piece = &s.ring[at];
    const int16_t* heard = piece;
    if (silent) {
      if (gap - n < line_keep_samples) std::fill(piece, piece + n, int16_t{0});
      opl2_skip_silence(s.chip, n);
      heard = silence.data();
    } else {
      opl2_render(s.chip, piece, n);
    }
    if (s.tap) s.tap(heard, n);
    if (s.recorder) s.recorder(heard, n);
    rendered += n;
  }
  s.rendered.store(rendered, std::memory_order_release);
}

void read_locked(const LineState& s, uint64_t from, int16_t* out, size_t n) {
  const uint64_t rendered = s.rendered.load(std::memory_order_relaxed);
  const uint64_t oldest = rendered > line_keep_samples ? rendered - line_keep_samples : 0;
  for (size_t i = 0; i < n; i++) {
    const uint64_t at = from + i;
    out[i] = at >= oldest && at < rendered ? s.ring[at % line_keep_samples] : 0;
  }
}

}  // namespace

// Split at whole seconds so that the product never nears 2^64 however long the run.
uint64_t line_sample_at_us(uint64_t us) {
  constexpr uint64_t us_per_s = 1'000'000;
  return us / us_per_s * line_rate_hz + us % us_per_s * line_rate_hz / us_per_s;
}

void line_render_to(uint64_t sample) {
  LineState& s = line();
  std::lock_guard guard(s.lock);
  render_locked(s, sample);
}

void line_render_to_now() { line_render_to(line_sample_at_us(clock_shared_us())); }

uint64_t line_rendered() { return line().rendered.load(std::memory_order_acquire); }

void line_read(uint64_t from, int16_t* out, size_t n) {
  LineState& s = line();
  std::lock_guard guard(s.lock);
  read_locked(s, from, out, n);
}

void line_render_read(uint64_t end, uint64_t from, int16_t* out, size_t n) {
  LineState& s = line();
  std::lock_guard guard(s.lock);
  render_locked(s, end);
  read_locked(s, from, out, n);
}

void line_reset() {
  LineState& s = line();
  std::lock_guard guard(s.lock);
  opl2_reset(s.chip);
  s.ring.fill(0);
  s.rendered.store(0, std::memory_order_release);
  if (s.register_tap) s.register_tap(0, -1, 0);
}

uint64_t line_write_register(uint64_t sample, uint8_t reg, uint8_t value) {
  LineState& s = line();
  uint64_t took_effect;
  bool sounds;
  {
    std::lock_guard guard(s.lock);
    render_locked(s, sample);
    const bool was_silent = opl2_silent(s.chip);
    opl2_write(s.chip, reg, value);
    sounds = was_silent && !opl2_silent(s.chip);
    took_effect = s.rendered.load(std::memory_order_relaxed);
    if (s.register_tap) s.register_tap(took_effect, reg, value);
  }
  if (LineWake wake = s.wake.load(); sounds && wake) wake();
  return took_effect;
}

void line_set_wake(LineWake wake) { line().wake = wake; }

void line_set_tap(LineTap tap) {
  LineState& s = line();
  std::lock_guard guard(s.lock);
  s.tap = tap;
}

void line_set_recorder(LineTap tap) {
  LineState& s = line();
  std::lock_guard guard(s.lock);
  s.recorder = tap;
}

void line_set_register_tap(LineRegisterTap tap) {
  LineState& s = line();
  std::lock_guard guard(s.lock);
  s.register_tap = tap;
}
