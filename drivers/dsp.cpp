#include "drivers/dsp.h"

#include "machine/clock.h"
#include "machine/ports.h"

namespace {

struct DspAccess {
  bool command_lost = false;   // the last dsp_write found the DSP busy for the whole wait
  bool no_answer = false;      // the last wait gave up
};

DspAccess dsp;

// Polls a status port, back to back, until bit 7 reads as wanted; false when it has not within
// dsp_wait_us.
bool wait_status(uint16_t port, bool bit_set) {
  const uint64_t give_up_us = clock_us() + dsp_wait_us;
  for (;;) {
    if (((inportb(port) & dsp_status_bit) != 0) == bit_set) return true;
    if (clock_us() >= give_up_us) return false;
  }
}

}  // namespace

// A byte the DSP would not take is sent anyway (it costs nothing), but the command is known
// to be lost: the dsp_read after it reports a silent input at once instead of reading
// whatever the bus returns. An empty bus reads 0xFF, which looks like "byte waiting".
void dsp_write(uint16_t value) {
  const bool ready = wait_status(dsp_write_port, false);
  outportb(dsp_write_port, static_cast<uint8_t>(value & 0xFF));
  dsp.command_lost = !ready;
  dsp.no_answer = !ready;
}

uint16_t dsp_read() {
  if (dsp.command_lost || !wait_status(dsp_read_status_port, true)) {
    dsp.no_answer = true;
    return dsp_silent_level;
  }
  dsp.no_answer = false;
  return inportb(dsp_data_port);
}

bool dsp_no_answer() { return dsp.no_answer; }

void dsp_access_reset() { dsp = DspAccess{}; }
