// The page's sound. Every register write that reaches the line output is queued with the sample
// it takes effect at and handed to the page at the next poll, together with the sample due at
// the clock's present; the worklet plays each write a fixed lag after that present, so writes
// that arrive late by up to the lag (a busy page) still sound at the right sample, and between
// writes the chip in the worklet plays on by itself.
//
// The line input (SONOPROBE_CARD=host): the page asks for the browser's input (getUserMedia)
// and a capture worklet hands its samples back in blocks; each block goes into the mixer's
// capture ring as it reaches the program, as a native device's does, so that the conversions
// and the watch for the tone's onset read the page's input as they read a sound card's.
#include "host/web/audio_web.h"

#include <emscripten.h>

#include <algorithm>
#include <vector>

#include "host/audio_mixer.h"
#include "machine/clock.h"
#include "machine/line_out.h"

// Asks the page for its AudioContext (it starts at the user's first click or key).
EM_JS(int, web_audio_open, (), { return Module.sonoprobe.audioOpen(); });
EM_JS(void, web_audio_close, (), { Module.sonoprobe.audioClose(); });
// writes: count triples (sample, reg, value) as doubles; now: the sample due at the present.
EM_JS(void, web_audio_send, (const double* writes, int count, double now),
      { Module.sonoprobe.audioSend(writes, count, now); });
EM_JS(double, web_audio_lag_ms, (), { return Module.sonoprobe.audioLagMs(); });
// Asks for the browser's input; the samples come to sonoprobe_capture_take at the rate returned (0:
// this page cannot capture, with the reason in why, a buffer of why_size bytes).
EM_JS(double, web_capture_open, (char* why, int why_size), { return Module.sonoprobe.captureOpen(why, why_size); });
EM_JS(void, web_capture_close, (), { Module.sonoprobe.captureClose(); });

namespace {

constexpr int capture_block_frames = 512;   // the capture worklet's blocks (about 10 ms)

struct WebAudioState {
  bool open = false;
  bool capturing = false;
  int16_t captured[capture_block_frames] = {};   // the page writes each block here
  std::vector<double> queued;   // sample, reg (-1: reset), value
} audio;

void tap(uint64_t sample, int reg, uint8_t value) {
  audio.queued.insert(audio.queued.end(), {static_cast<double>(sample), static_cast<double>(reg),
                                           static_cast<double>(value)});
}

bool available() { return true; }   // every page has its audio context, started on a gesture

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

// The browser has one input for the page, the one its user allows: a device name is checked
// against that one name only.
bool open_capture(const std::string&, std::string* message) {
  char why[160] = "";
  const double rate = web_capture_open(why, sizeof why);
  if (rate <= 0) {
    if (message) *message = why;
    return false;
  }
  mixer_open_capture(static_cast<uint32_t>(rate));
  audio.capturing = true;
  return true;
}

void close() {
  if (audio.capturing) {
    audio.capturing = false;
    web_capture_close();
    mixer_close_capture();
  }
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

uint32_t latency_us() { return audio.open ? static_cast<uint32_t>(web_audio_lag_ms() * 1000.0) : 0; }
std::vector<std::string> outputs() { return {"Browser output"}; }
std::vector<std::string> captures() { return {"Browser input"}; }
std::string output_name() { return audio.open ? "Browser output" : ""; }
std::string capture_name() { return audio.capturing ? "Browser input" : ""; }

}  // namespace

const AudioBackend audio_web = {
    .name = "web",
    .available = available,
    .open_output = open_output,
    .open_capture = open_capture,
    .close = close,
    .capture_at = mixer_capture_at,   // the mixer knows whether a capture is open
    .capture_watch_onset = mixer_capture_watch_onset,
    .capture_onset_us = mixer_capture_onset_us,
    .output_latency_us = latency_us,
    .output_devices = outputs,
    .capture_devices = captures,
    .poll = poll,
    .output_name = output_name,
    .capture_name = capture_name,
};

// The page's side of the capture: where a block goes, and the block (frames samples, mono) it
// has written there, taken as arriving now. The page calls these whenever the program gives it
// a turn (its waits and sleeps), as a device's thread would call them.
extern "C" {
EMSCRIPTEN_KEEPALIVE int16_t* sonoprobe_capture_buffer() { return audio.captured; }
EMSCRIPTEN_KEEPALIVE int sonoprobe_capture_buffer_frames() { return capture_block_frames; }
EMSCRIPTEN_KEEPALIVE void sonoprobe_capture_take(int frames) {
  if (!audio.capturing || frames <= 0) return;
  mixer_take(audio.captured, std::min(frames, capture_block_frames), 1, mixer_steady_us());
}
}
