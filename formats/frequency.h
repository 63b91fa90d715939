// The generator's frequency model, shared by the program and the sweep data tools. The tone is
// FM channel 1; its block equals the multiplier item mult_index (1-7) and
//   displayed frequency in Hz = fnum / fnum_per_hz * mult_factor,
// computed in double precision from the single-precision constants, with
// mult_factor = 2^(mult_index - 2). Every float-to-integer conversion truncates toward zero.
// gen_exact_hz, gen_display_hz, gen_whole_hz and gen_fnum_of_hz are the only places that
// compute it.
#pragma once

#include <cstdint>

// 577 / 440 rounded to single precision (bit pattern 0x3FA7DAC3): F-number 577 at factor 1
// shows 440 Hz.
constexpr float gen_fnum_per_hz = 577.0f / 440.0f;

// gen_exact_hz is the displayed frequency of an F-number under a multiplier factor in double
// precision; gen_display_hz hands it on as a float (the readouts); gen_whole_hz truncates it
// to whole hertz (the measurement's sample counts and correction search).
double gen_exact_hz(double fnum, float mult_factor);   // fnum may be fractional (log steps)
float gen_display_hz(int16_t fnum, float mult_factor);
int16_t gen_whole_hz(int16_t fnum, float mult_factor);
// The F-number of a frequency at factor 1: the product in double precision of the two
// single-precision values, truncated toward zero (440 Hz gives 576, not 577).
int16_t gen_fnum_of_hz(float hz);
