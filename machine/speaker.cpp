#include "machine/speaker.h"

#include <atomic>

// The program sets the tone on its thread; the host's audio thread mixes it. Both sides only
// touch atomics, and the wave's phase belongs to the audio thread alone.
namespace {
constexpr int amplitude = 3000;  // about -21 dBFS: audible beside the line output, never clipping it

std::atomic<unsigned> tone_hz{0};
std::atomic<uint64_t> sound_calls{0};
std::atomic<SpeakerWake> wake{nullptr};
uint64_t phase_q32 = 0;          // audio thread: position in the wave's period, 0.32 fixed point

int16_t saturate(int v) { return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }
}  // namespace

void sound(unsigned hz) {
  const unsigned was = tone_hz.exchange(hz);
  ++sound_calls;
  if (SpeakerWake w = wake.load(); w && was == 0 && hz != 0) w();
}

void speaker_set_wake(SpeakerWake w) { wake = w; }

void nosound() { tone_hz = 0; }

unsigned speaker_hz() { return tone_hz.load(); }

uint64_t speaker_sound_calls() { return sound_calls.load(); }

void speaker_mix(int16_t* out, int n, int sample_rate) {
  unsigned hz = tone_hz.load();
  if (hz == 0 || sample_rate <= 0) return;
  uint64_t step = (uint64_t{hz} << 32) / static_cast<uint64_t>(sample_rate);
  for (int i = 0; i < n; ++i) {
    int level = (phase_q32 & 0x8000'0000u) ? -amplitude : amplitude;
    out[i] = saturate(out[i] + level);
    phase_q32 = (phase_q32 + step) & 0xFFFF'FFFFu;
  }
}

void speaker_reset() {
  tone_hz = 0;
  sound_calls = 0;
  phase_q32 = 0;
}
