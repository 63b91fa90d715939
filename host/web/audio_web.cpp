// The page's sound. Every register write that reaches the line output is queued with the sample
// it takes effect at and handed to the page at the next poll, together with the sample due at
// the clock's present; the worklet plays each write a fixed lag after that present, so writes
// that arrive late by up to the lag (a busy page) still sound at the right sample, and between
// writes the chip in the worklet plays on by itself.
#include "host/web/audio_web.h"

#include <emscripten.h>

#include <vector>

#include "machine/clock.h"
#include "machine/line_out.h"

// Asks the page for its AudioContext (it starts at the user's first click or key).
EM_JS(int, web_audio_open, (), { return Module.sonoprobe.audioOpen(); });
EM_JS(void, web_audio_close, (), { Module.sonoprobe.audioClose(); });
// writes: count triples (sample, reg, value) as doubles; now: the sample due at the present.
EM_JS(void, web_audio_send, (const double* writes, int count, double now),
      { Module.sonoprobe.audioSend(writes, count, now); });
EM_JS(double, web_audio_lag_ms, (), { return Module.sonoprobe.audioLagMs(); });

namespace {

struct WebAudioState {
  bool open = false;
  std::vector<double> queued;   // sample, reg (-1: reset), value
} audio;

void tap(uint64_t sample, int reg, uint8_t value) {
  audio.queued.insert(audio.queued.end(), {static_cast<double>(sample), static_cast<double>(reg),
                                           static_cast<double>(value)});
}

bool open_output(const std::string& device, std::string* message) {
  if (!device.empty()) {
    if (message) *message = "the page plays on the browser's own output";
    return false;
  }
  if (!web_audio_open()) {
    if (message) *message = "this browser has no AudioWorklet";
    return false;
  }
  audio.open = true;
  audio.queued.clear();
  tap(0, -1, 0);   // the worklet's chip starts from power-on, as the line's does
  line_set_register_tap(tap);
  return true;
}

bool no_capture(const std::string&, std::string* message) {
  if (message) *message = "the page has no line input yet";
  return false;
}

void close() {
  if (!audio.open) return;
  line_set_register_tap(nullptr);
  audio.open = false;
  web_audio_close();
}

void poll() {
  if (!audio.open || audio.queued.empty()) return;
  web_audio_send(audio.queued.data(), static_cast<int>(audio.queued.size() / 3),
                 static_cast<double>(line_sample_at_us(clock_us())));
  audio.queued.clear();
}

int16_t silence() { return 0; }
bool no_watch(uint64_t) { return false; }
bool no_onset(uint64_t*) { return false; }
uint32_t latency_us() { return audio.open ? static_cast<uint32_t>(web_audio_lag_ms() * 1000.0) : 0; }
std::vector<std::string> outputs() { return {"Browser output"}; }
std::vector<std::string> captures() { return {}; }
std::string output_name() { return audio.open ? "Browser output" : ""; }
std::string no_name() { return ""; }
bool available() { return true; }   // every page has its audio context, started on a gesture

}  // namespace

const AudioBackend audio_web = {
    .name = "web",
    .available = available,
    .open_output = open_output,
    .open_capture = no_capture,
    .close = close,
    .capture_latest = silence,
    .capture_watch_onset = no_watch,
    .capture_onset_us = no_onset,
    .output_latency_us = latency_us,
    .output_devices = outputs,
    .capture_devices = captures,
    .poll = poll,
    .output_name = output_name,
    .capture_name = no_name,
};
