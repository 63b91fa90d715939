// Any bytes as an impulse response's WAV file, brought to the line's rate: refused with a
// message, or at most the taps asked for, each finite and within the bound, so that the
// convolution's output stays finite. The first byte picks the rate it is resampled to.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/wav.h"
#include "testbench/dut.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const double rates[] = {49716, 8000, 44100, 96000, 1, 384000};
  const double rate = rates[data[0] % 6];
  const size_t max_taps = data[0] & 0x80 ? dut_max_ir_taps : 64;
  const std::vector<uint8_t> exact(data + 1, data + size);
  WavSound sound;
  std::string message;
  if (!wav_parse(exact.data(), exact.size(), WavChannelUse::first, &sound, &message)) {
    if (message.empty()) std::abort();
    return 0;
  }
  std::vector<float> taps;
  if (!dut_impulse_response(sound, rate, max_taps, &taps, &message)) {
    if (message.empty()) std::abort();
    return 0;
  }
  if (taps.empty() || taps.size() > max_taps) std::abort();
  for (float t : taps)
    if (!std::isfinite(t) || std::fabs(t) > dut_max_ir_tap) std::abort();
  return 0;
}
