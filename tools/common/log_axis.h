// A logarithmic frequency axis with ticks at 1, 2 and 5 of every decade, and the step of a
// linear axis from the same 1-2-5 series.
#pragma once

#include <string>
#include <vector>

#include "formats/plot_scale.h"   // linear_axis_step

struct LogAxis {
  double lo_hz = 10.0, hi_hz = 100000.0;   // the ends, both 1-2-5 values (linear: steps)
  bool linear = false;                     // a linear axis (genplot --lin) instead
  double step_hz = 0;                      // linear: the distance of its ticks
  // Where hz lies between the ends: log10(hz / lo) / log10(hi / lo), 0 at lo, 1 at hi; on a
  // linear axis (hz - lo) / (hi - lo).
  double fraction(double hz) const;
};

struct AxisTick {
  double hz;
  bool decade;          // a power of ten
  std::string label;    // "20", "500", "1k", "20k"; empty when the ticks are too close to label
};

// The smallest 1-2-5 range that holds every frequency (all above 0); a single frequency gets
// the 1-2-5 values on either side of it.
LogAxis log_axis_around(const std::vector<double>& hz);
// A linear axis that holds every frequency, its ends and ticks on whole 1-2-5 steps, at most
// max_steps of them.
LogAxis linear_axis_around(const std::vector<double>& hz, int max_steps);
// The 1-2-5 ticks within the axis (linear: one at every step, all labelled). All are labelled when there are at most max_labels of them,
// else only the decades.
std::vector<AxisTick> log_axis_ticks(const LogAxis& axis, double max_labels);
