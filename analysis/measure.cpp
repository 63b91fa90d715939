#include "analysis/measure.h"

#include <cmath>

#include "generator/generator.h"
#include "bgi/graphics.h"
#include "drivers/dsp.h"

MeasureState meas;

namespace {

constexpr int first_corr_entry = 1;
constexpr int last_corr_entry = gen_corr_entries - 1;
constexpr int16_t jump_up_limit = 5;     // a level more than this above the average is a jump
constexpr int16_t jump_down_limit = 3;   // ... or more than this below it
constexpr int16_t jump_check_after = 11; // points of a pass before the check applies
constexpr int16_t max_level = 255;
// Entry i of the correction table holds the factor for the frequency of F-number i at factor 32:
// i * 32 / fnum_per_hz, one entry per 32 F-numbers at factor 1.
constexpr float corr_entry_factor = 32.0f;

// The peak of n direct conversions. When the DSP does not answer, dsp_read reports a silent
// input and the burst stops there: the level is then at least 128, and a missing card costs one
// bounded wait instead of n of them.
int16_t peak_of_samples(int16_t n) {
  int16_t level = 0;
  for (int16_t i = 0; i < n; ++i) {
    dsp_write(dsp_direct_adc);
    const int16_t s = static_cast<int16_t>(dsp_read());
    if (s > level) level = s;
    if (dsp_no_answer()) break;
  }
  return level;
}

bool entry_covers(int i, int16_t freq_hz) {
  return gen_exact_hz(i, corr_entry_factor) >= freq_hz;
}

// The smallest entry i >= 1 whose frequency i * 32 / fnum_per_hz is not below freq_hz. The
// search steps upward from the previous point's entry when the frequency has not fallen (a
// sweep's next point), from entry 1 otherwise. A frequency above the last entry's uses the last
// entry, the nearest factor the table has.
int find_corr_entry(int16_t freq_hz) {
  int i = meas.corr_index;
  const bool may_continue = freq_hz >= meas.corr_freq_hz && i > first_corr_entry &&
                            i <= last_corr_entry && !entry_covers(i - 1, freq_hz);
  if (!may_continue) i = first_corr_entry;
  while (i < last_corr_entry && !entry_covers(i, freq_hz)) ++i;
  return i;
}

// The factor times the level, truncated toward zero and kept within the 8-bit level range:
// a factor large enough to lift a level above 255 gives 255, so the plots stay on their rows.
int16_t corrected(int16_t level, float factor) {
  const double product = static_cast<double>(factor) * level;
  if (!(product > 0.0)) return 0;   // also a factor that is not a number
  if (product >= max_level) return max_level;
  return static_cast<int16_t>(product);
}

int16_t ring_average() {
  int16_t sum = 0;
  for (int16_t level : meas.level_ring) sum = static_cast<int16_t>(sum + level);
  return static_cast<int16_t>(sum / measure_ring_size);
}

}  // namespace

int16_t measure_sample_count(int16_t freq_hz) {
  if (freq_hz < 100) return 500;
  if (freq_hz < 500) return 300;
  return 50;
}

namespace {

// The measurement of one point; jump_check off gives the level as converted (and corrected),
// which the correction sweep needs: its table must follow a steep feature, not its smoothing.
int16_t measure_point(int16_t fnum, bool jump_check) {
  const int16_t freq_hz = gen_whole_hz(fnum, gen.mult_factor);
  int16_t level = peak_of_samples(measure_sample_count(freq_hz));
  if (corr.corr_on) {
    const int i = find_corr_entry(freq_hz);
    meas.corr_index = static_cast<int16_t>(i);
    meas.corr_freq_hz = freq_hz;
    level = corrected(level, corr.corr_table[i]);
  }
  meas.level_ring[meas.ring_pos] = level;
  const int16_t avg = ring_average();
  if (jump_check && sweep.point_count > jump_check_after &&
      (level > avg + jump_up_limit || level < avg - jump_down_limit))
    level = avg;
  if (meas.plot_x <= measure_plot_right) {
    lineto(static_cast<int>(meas.plot_x), 255 - level);
    const int next = meas.ring_pos + 1;
    meas.ring_pos = static_cast<int16_t>(next == measure_ring_size ? 0 : next);
  }
  return level;
}

}  // namespace

int16_t measure_level(int16_t fnum) { return measure_point(fnum, true); }
int16_t measure_level_unchecked(int16_t fnum) { return measure_point(fnum, false); }

void measure_reset() { meas = MeasureState{}; }
