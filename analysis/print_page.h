// The printed page: the Graph window's curves drawn again from the sweep data for paper - a
// white ground, a grey grid, black axes and labels, each curve in a dark colour of its own
// with a legend - under a header that says what was measured and how.
#pragma once

#include <string>

#include "formats/plot_scale.h"

// A page in PostScript points, landscape (width the longer side).
struct PageSize {
  double width_pt, height_pt;
};
constexpr PageSize page_a4 = {841.89, 595.28};       // 297 x 210 mm
constexpr PageSize page_letter = {792.0, 612.0};     // 11 x 8.5 in

// What the header says of the device under test: the bench's SONOPROBE_DUT text (or that it is
// the default loudspeaker), "host card: <capture device>", or that there is no card.
std::string print_page_device();

// The page as a one-page PDF file at path; false when it cannot be written whole.
bool print_page_write(const std::string& path, PageSize size);
