// What a plot on paper needs of the program, shared by the printed page and genplot: the
// curves' colours and the step of a linear axis.
#pragma once

// The curves' colours on paper, red, blue, green, magenta, orange, teal, brown, then black:
// dark enough on white and told apart in a legend. genplot draws with the same ones.
constexpr double print_curve_rgb[][3] = {{0.80, 0.10, 0.10}, {0.10, 0.25, 0.80}, {0.10, 0.55, 0.15},
                                         {0.65, 0.15, 0.65}, {0.90, 0.50, 0.00}, {0.00, 0.55, 0.55},
                                         {0.45, 0.30, 0.10}, {0.00, 0.00, 0.00}};

// The smallest step of 1, 2 or 5 times a power of ten that cuts span into at most max_steps.
double linear_axis_step(double span, int max_steps);
