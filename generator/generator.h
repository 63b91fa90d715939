// The generator state: every setting and measurement datum that more than one handler touches,
// kept in three module-level records so that each part of the program finds its own:
//   gen    the tone (pitch, level, voice, readout) and the program title;
//   sweep  the sweep and burst settings, the multigraph bookkeeping and the sweep buffer;
//   corr   the correction table, its switch and the reference frequency;
// Field names are the design's own. tone_init puts the FM chip into the tone state gen
// describes. The frequency model is formats/frequency.h, the sweep buffer's layout
// formats/sweep_file_format.h: the tools share both.
#pragma once

#include <array>
#include <cstdint>

#include "formats/frequency.h"
#include "formats/sweep_file_format.h"
#include "runtime/version.h"
#include "drivers/fm.h"

constexpr int gen_corr_entries = 1000;        // correction table: one factor per 32 F-numbers

constexpr int16_t readout_colour_tone_off = 10;
constexpr int16_t readout_colour_tone_on = 12;
constexpr int16_t readout_colour_burst = 14;

struct GeneratorState {
  int16_t cur_fnum = 577;            // F-number of the tone, 0..1000
  float base_freq = 440.0f;          // frequency in Hz at factor 1, 0.0..765.0
  float freq_step = 1.0f;            // FS step in Hz: 1, 2, 5, 10, 20 or 100
  float fnum_per_hz = gen_fnum_per_hz;  // constant
  int16_t mult_index = 2;            // MULTIPLIER item 1..7, also the chip's block
  float mult_factor = 1.0f;          // 2^(mult_index - 2), or a loaded sweep file's factor
  int16_t prev_mult_index = 2;       // the multiplier item last accepted
  int16_t mult_unlocked = 1;         // 0 while a sweep range is being marked
  int16_t carrier_atten = 0;         // 0.75 dB steps, 0..63; the displayed level
  int16_t modulator_atten = 0;       // 0.75 dB steps, 0..63
  FmVoice tone_voice{};              // the voice of channel 1, set by tone_init
  int16_t readout_colour = readout_colour_tone_off;  // frequency digits: 10 off, 12 on, 14 burst
  int16_t readout_size = 2;          // digit size of the frequency readout
  int16_t enter_on = 0;              // 1 when Enter last switched the tone on
  int16_t help_pending = 1;          // 1 until the help text has been printed
  const char* title = sonoprobe_title();  // main window title, title screen line
};

struct SweepState {
  int16_t sweep_start_fnum = 577;
  int16_t sweep_stop_fnum = 577;
  int16_t sweep_start_set = 0;       // SWEEP start pressed since the last sweep ended
  int16_t sweep_stop_set = 0;        // SWEEP stop pressed since the last sweep ended
  int16_t step_delay_ms = 1;         // pause per sweep step (the choice shows "0" at start)
  int16_t step_delay_unit = 1;       // milliseconds per sweeptime digit
  int16_t sweep_log = 0;             // 0 LIN: steps of one F-number; 1 log: steps of a factor
  int16_t burst_on_time = 0;         // 10 ms units (the choice shows "10" at start)
  int16_t burst_off_time = 0;        // 10 ms units
  int16_t curve_index = 0;           // curves stored, 0..7, and the column of the next one
  int16_t point_count = 1;           // points held in sweep_buffer
  std::array<uint8_t, gen_sweep_bytes> sweep_buffer{};   // point p, curve c at p * 7 + c
};

struct CorrectionState {
  std::array<float, gen_corr_entries> corr_table;   // 1.0 each at start
  int16_t corr_on = 0;               // 1: measured levels are corrected ("Cor")
  float ref_freq = 500.0f;           // reference frequency of the correction, Hz

  CorrectionState() { corr_table.fill(1.0f); }
};


extern GeneratorState gen;
extern SweepState sweep;
extern CorrectionState corr;

constexpr int16_t tone_channel = 1;

void tone_init();
void gen_reset();                            // the three records and the panel's handles back to their start values
