#include "generator/retrace.h"

#include "machine/clock.h"
#include "machine/ports.h"
#include "machine/vga_status.h"

namespace {

// Reads the status register until the retrace bit shows `in_retrace`, or the wait's time is up.
void wait_retrace_bit(bool in_retrace) {
  const uint64_t give_up_us = clock_us() + retrace_wait_us;
  while (((inportb(vga_status_port) & vga_retrace_bit) != 0) != in_retrace)
    if (clock_us() >= give_up_us) return;
}

}  // namespace

void wait_retrace() {
  wait_retrace_bit(false);
  wait_retrace_bit(true);
}
