#include "formats/plot_scale.h"

#include <cmath>

double linear_axis_step(double span, int max_steps) {
  constexpr double mantissas[] = {1.0, 2.0, 5.0};
  constexpr double relative_slack = 1e-9;   // a span this close to a whole count of steps counts as one
  for (double decade = std::pow(10.0, std::floor(std::log10(span / max_steps)));; decade *= 10)
    for (double m : mantissas)
      if (span / (m * decade) <= max_steps * (1 + relative_slack)) return m * decade;
}
