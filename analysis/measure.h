// One level measurement: the peak of a burst of direct conversions of the card's line input at
// the tone's present frequency, corrected, checked against the recent levels and drawn as a
// line to the point in the live sweep plot.
//
// A level is the peak raw sample, 0-255, 128 being a silent input.
//
// Graph state used here, set by the sweeps before each call: the viewport, colour and current
// position of the live plot (a pass starts with moveto(0, 126)), and meas.plot_x. The point
// drawn is (trunc(plot_x), 255 - level); nothing is drawn right of x 435.
#pragma once

#include <array>
#include <cstdint>

constexpr int measure_ring_size = 10;
constexpr float measure_plot_right = 435.0f;   // x of the live plot's last point

struct MeasureState {
  std::array<int16_t, measure_ring_size> level_ring{};  // the last ten levels, jump check
  int16_t ring_pos = 0;       // slot of level_ring the next measurement writes, 0-9
  int16_t corr_index = 0;     // correction entry of the previous corrected point; the next
                              // search starts here (the sweeps set it to 1 at each pass)
  int16_t corr_freq_hz = 0;   // frequency of that previous corrected point
  float plot_x = 0.0f;        // x pixel of the point in the live plot, set by the caller
};

extern MeasureState meas;

int16_t measure_level(int16_t fnum);
// The same measurement without the jump check: the level as converted (corrected when the
// correction is on), drawn and put into the ring all the same.
int16_t measure_level_unchecked(int16_t fnum);

int16_t measure_sample_count(int16_t freq_hz);   // 500 below 100 Hz, 300 below 500 Hz, else 50
void measure_reset();                             // all zero, as at program start (tests)
