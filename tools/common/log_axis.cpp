#include "tools/common/log_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double mantissas[] = {1.0, 2.0, 5.0};
constexpr double relative_slack = 1e-9;   // a frequency this close to a tick counts as on it

// The 1-2-5 value at or below hz (down) or at or above it.
double nice_bound(double hz, bool down) {
  double decade = std::pow(10.0, std::floor(std::log10(hz)));
  if (down) {
    double best = decade;
    for (double m : mantissas)
      if (m * decade <= hz * (1 + relative_slack)) best = m * decade;
    return best;
  }
  for (double m : mantissas)
    if (m * decade >= hz * (1 - relative_slack)) return m * decade;
  return 10 * decade;
}

std::string tick_label(double hz) {
  char text[32];
  if (hz >= 1000.0) std::snprintf(text, sizeof text, "%gk", hz / 1000.0);
  else std::snprintf(text, sizeof text, "%g", hz);
  return text;
}

}  // namespace

double LogAxis::fraction(double hz) const {
  if (linear) return (hz - lo_hz) / (hi_hz - lo_hz);
  return std::log10(hz / lo_hz) / std::log10(hi_hz / lo_hz);
}

LogAxis linear_axis_around(const std::vector<double>& hz, int max_steps) {
  const auto [lo, hi] = std::minmax_element(hz.begin(), hz.end());
  const double span = *hi > *lo ? *hi - *lo : std::fmax(*lo, 1.0);
  LogAxis axis;
  axis.linear = true;
  axis.step_hz = linear_axis_step(span, max_steps);
  axis.lo_hz = std::floor(*lo / axis.step_hz) * axis.step_hz;
  axis.hi_hz = std::ceil(*hi / axis.step_hz) * axis.step_hz;
  if (axis.hi_hz <= axis.lo_hz) axis.hi_hz = axis.lo_hz + axis.step_hz;
  return axis;
}

LogAxis log_axis_around(const std::vector<double>& hz) {
  const auto [lo, hi] = std::minmax_element(hz.begin(), hz.end());
  LogAxis axis{nice_bound(*lo, true), nice_bound(*hi, false)};
  if (axis.hi_hz <= axis.lo_hz) {   // one frequency, itself a 1-2-5 value: its neighbours
    axis.lo_hz = nice_bound(axis.lo_hz * 0.99, true);
    axis.hi_hz = nice_bound(axis.hi_hz * 1.01, false);
  }
  return axis;
}

std::vector<AxisTick> log_axis_ticks(const LogAxis& axis, double max_labels) {
  std::vector<AxisTick> ticks;
  if (axis.linear) {
    const long count = std::lround((axis.hi_hz - axis.lo_hz) / axis.step_hz);
    for (long i = 0; i <= count; ++i) {
      const double hz = axis.lo_hz + static_cast<double>(i) * axis.step_hz;
      ticks.push_back({hz, false, tick_label(std::fabs(hz) < axis.step_hz * 1e-9 ? 0.0 : hz)});
    }
    return ticks;
  }
  for (double decade = std::pow(10.0, std::floor(std::log10(axis.lo_hz)));
       decade <= axis.hi_hz * (1 + relative_slack); decade *= 10) {
    for (double m : mantissas) {
      const double hz = m * decade;
      if (hz < axis.lo_hz * (1 - relative_slack) || hz > axis.hi_hz * (1 + relative_slack)) continue;
      ticks.push_back({hz, m == 1.0, tick_label(hz)});
    }
  }
  if (static_cast<double>(ticks.size()) > max_labels)
    for (AxisTick& t : ticks)
      if (!t.decade) t.label.clear();
  return ticks;
}
