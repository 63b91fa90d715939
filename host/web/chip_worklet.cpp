// The chip for the page's audio worklet: a small wasm of its own with the OPL2 model alone,
// driven from host/web/worklet.js. It renders into its one buffer; the worklet reads it there.
#include "chip/opl2.h"

namespace {
Opl2Chip chip;
constexpr int buffer_samples = 128;   // one render quantum of the Web Audio API
int16_t buffer[buffer_samples];
}  // namespace

extern "C" {
__attribute__((export_name("chip_reset"))) void chip_reset() { opl2_reset(chip); }
__attribute__((export_name("chip_write"))) void chip_write(int reg, int value) {
  opl2_write(chip, static_cast<uint8_t>(reg), static_cast<uint8_t>(value));
}
__attribute__((export_name("chip_silent"))) int chip_silent() { return opl2_silent(chip) ? 1 : 0; }
// Renders count (at most buffer_samples) samples into the buffer; returns its address.
__attribute__((export_name("chip_render"))) int16_t* chip_render(int count) {
  if (count > buffer_samples) count = buffer_samples;
  if (opl2_silent(chip)) {
    opl2_skip_silence(chip, static_cast<uint64_t>(count));
    for (int i = 0; i < count; ++i) buffer[i] = 0;
  } else {
    opl2_render(chip, buffer, static_cast<size_t>(count));
  }
  return buffer;
}
}
