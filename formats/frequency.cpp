/*
 * Converts between F-numbers and hertz; the float and whole-hertz readings share one
 * double-precision formula, so they differ only in the final narrowing.
 */
#include "formats/frequency.h"

int16_t gen_fnum_of_hz(float hz) {
  return static_cast<int16_t>(static_cast<double>(hz) * static_cast<double>(gen_fnum_per_hz));
}

double gen_exact_hz(double fnum, float mult_factor) {
  return fnum / gen_fnum_per_hz * mult_factor;
}

float gen_display_hz(int16_t fnum, float mult_factor) {
  return static_cast<float>(gen_exact_hz(fnum, mult_factor));
}

int16_t gen_whole_hz(int16_t fnum, float mult_factor) {
  return static_cast<int16_t>(gen_exact_hz(fnum, mult_factor));
}
