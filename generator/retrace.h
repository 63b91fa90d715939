// The wait for the display's vertical retrace, so that what is drawn next appears whole: the
// readout's digits, the sweeps' and the graph's frames.
// The VGA input status register and its retrace bit: vga_status_port, vga_retrace_bit
// (machine/vga_status.h).
#pragma once

#include <cstdint>

// A display frame lasts 14.3-16.7 ms (70 or 60 Hz); each half of the retrace wait gives up after
// this much clock time, so a missing status register cannot hang it.
constexpr uint64_t retrace_wait_us = 20000;

// Waits for the end of a retrace in progress, then for the start of the next one.
void wait_retrace();
