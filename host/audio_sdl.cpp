// SDL2's audio devices. The output callback runs on SDL's audio thread and hands its buffer to the
// mixer (host/audio_mixer.h); the capture callback hands the mixer each block it gets.
#include "host/audio_sdl.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/audio_devices.h"
#include "host/audio_mixer.h"

namespace {

constexpr int wanted_rate_hz = 48000;
// 5.3 ms at 48 kHz: the pace at which the output is filled. A smaller one would bring the
// sound a few ms sooner at the cost of more wake-ups of the audio thread while it is silent.
constexpr int wanted_frames = 256;
constexpr uint64_t device_check_interval_us = 250'000;

struct AudioState {
  bool started = false;            // we hold SDL's audio subsystem
  bool output_open = false, capture_open = false;
  std::string output_name, capture_name;   // as the device lists show them
  SDL_AudioDeviceID output = 0;
  int output_channels = 1;
  SDL_AudioDeviceID capture = 0;
  int capture_channels = 1;
  uint64_t last_check_us = 0;      // steady time of the last look for a lost device
} audio;

// The ALSA library prints its own complaints about a machine without a sound card straight to
// the error output, several lines each time a device is looked for; the program says it once in
// its own words instead, so the error output is held back while SDL looks at the devices.
class QuietErrorOutput {
 public:
  QuietErrorOutput() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      ::close(null);
    }
  }
  ~QuietErrorOutput() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietErrorOutput(const QuietErrorOutput&) = delete;
  QuietErrorOutput& operator=(const QuietErrorOutput&) = delete;

 private:
  int saved_ = -1;
};

bool start_audio(std::string* message) {
  if (audio.started) return true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the audio brings SDL's events, and with
                                                   // them its Ctrl+C handler: keep the usual one
  // A sink's monitor is the usual loopback for a line input: list monitors with the sources.
  SDL_SetHint(SDL_HINT_AUDIO_INCLUDE_MONITORS, "1");
  int started;
  {
    QuietErrorOutput quiet;
    started = SDL_InitSubSystem(SDL_INIT_AUDIO);
  }
  if (started != 0) {
    if (message) *message = std::string("no audio: ") + SDL_GetError();
    return false;
  }
  audio.started = true;
  return true;
}

// SDL is always there to ask; whether it finds a device shows when one is opened.
bool available() { return true; }

std::vector<std::string> device_names(int capture) {
  std::vector<std::string> names;
  if (!start_audio(nullptr)) return names;
  QuietErrorOutput quiet;
  int count = SDL_GetNumAudioDevices(capture);
  for (int i = 0; i < count; ++i)
    if (const char* name = SDL_GetAudioDeviceName(i, capture)) names.emplace_back(name);
  return names;
}

// The name the lists show for the system's default device.
std::string default_name(int capture) {
  char* name = nullptr;
  SDL_AudioSpec format;
  std::string shown = "the system's default device";
  if (SDL_GetDefaultAudioInfo(&name, &format, capture) == 0 && name) shown = name;
  SDL_free(name);
  return shown;
}

void output_callback(void*, Uint8* stream, int len) {
  mixer_play(reinterpret_cast<int16_t*>(stream), len / (2 * audio.output_channels), audio.output_channels);
}

void capture_callback(void*, Uint8* stream, int len) {
  mixer_take(reinterpret_cast<const int16_t*>(stream), len / (2 * audio.capture_channels), audio.capture_channels,
             mixer_steady_us());
}

// Opens the named (or default) device for 16-bit samples; the rate and channel count are
// what the device prefers near 48 kHz mono.
SDL_AudioDeviceID open_device(const std::string& name, int capture, SDL_AudioCallback callback,
                              SDL_AudioSpec* have, std::string* message) {
  SDL_AudioSpec want{};
  want.freq = wanted_rate_hz;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = wanted_frames;
  want.callback = callback;
  SDL_AudioDeviceID id;
  {
    QuietErrorOutput quiet;
    id = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), capture, &want, have,
                             SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  }
  if (id == 0 && message)
    *message = std::string("cannot open the audio ") + (capture ? "capture" : "output") +
               " device: " + SDL_GetError();
  return id;
}

bool open_output(const std::string& wanted, std::string* message) {
  if (audio.output_open) return true;
  std::string name;
  if (!start_audio(message) || !audio_pick_device(wanted, device_names(0), &name, message)) return false;
  SDL_AudioSpec have{};
  SDL_AudioDeviceID id = open_device(name, 0, output_callback, &have, message);
  if (id == 0) return false;
  audio.output = id;
  audio.output_channels = have.channels > 0 ? have.channels : 1;
  mixer_open_output(static_cast<uint32_t>(have.freq), have.samples);
  SDL_PauseAudioDevice(id, 0);
  audio.output_open = true;
  audio.output_name = name.empty() ? default_name(0) : name;
  return true;
}

bool open_capture(const std::string& wanted, std::string* message) {
  if (audio.capture_open) return true;
  std::string name;
  if (!start_audio(message) || !audio_pick_device(wanted, device_names(1), &name, message)) return false;
  SDL_AudioSpec have{};
  SDL_AudioDeviceID id = open_device(name, 1, capture_callback, &have, message);
  if (id == 0) return false;
  audio.capture = id;
  audio.capture_channels = have.channels > 0 ? have.channels : 1;
  mixer_open_capture(static_cast<uint32_t>(have.freq));
  SDL_PauseAudioDevice(id, 0);
  audio.capture_open = true;
  audio.capture_name = name.empty() ? default_name(1) : name;
  return true;
}

void close_devices() {
  if (audio.output) SDL_CloseAudioDevice(audio.output);
  if (audio.capture) SDL_CloseAudioDevice(audio.capture);
  mixer_close_capture();
  if (audio.started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audio = AudioState{};
}

std::string output_name() { return audio.output_open ? audio.output_name : ""; }
std::string capture_name() { return audio.capture_open ? audio.capture_name : ""; }
std::vector<std::string> output_devices() { return device_names(0); }
std::vector<std::string> capture_devices() { return device_names(1); }

// The feed's lag, then SDL's one buffer.
uint32_t output_latency_us() { return audio.output_open ? mixer_feed_lag_us() + mixer_buffer_us() : 0; }

// A device that has gone is noticed by its status; the look costs little, but is made only a
// few times a second.
void poll() {
  uint64_t now = mixer_steady_us();
  if (now - audio.last_check_us < device_check_interval_us) return;
  audio.last_check_us = now;
  audio_sdl_check_devices();
}

}  // namespace

const AudioBackend audio_sdl = {
    .name = "SDL",
    .available = available,
    .open_output = open_output,
    .open_capture = open_capture,
    .close = close_devices,
    .capture_at = mixer_capture_at,   // the mixer knows whether a capture is open
    .capture_watch_onset = mixer_capture_watch_onset,
    .capture_onset_us = mixer_capture_onset_us,
    .output_latency_us = output_latency_us,
    .output_devices = output_devices,
    .capture_devices = capture_devices,
    .poll = poll,
    .output_name = output_name,
    .capture_name = capture_name,
};

bool audio_sdl_driver_chosen() {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  return driver != nullptr && *driver != '\0';
}

void audio_sdl_check_devices() {
  // Without a window nobody reads SDL's events: drop the device arrivals and removals that
  // collect there (removals are noticed below by the device's own status).
  if (audio.started && !SDL_WasInit(SDL_INIT_VIDEO)) SDL_FlushEvents(SDL_AUDIODEVICEADDED, SDL_AUDIODEVICEREMOVED);
  if (audio.output && SDL_GetAudioDeviceStatus(audio.output) == SDL_AUDIO_STOPPED) {
    audio_report_lost_device("output");
    SDL_CloseAudioDevice(audio.output);
    audio.output = 0;
    audio.output_open = false;
  }
  if (audio.capture && SDL_GetAudioDeviceStatus(audio.capture) == SDL_AUDIO_STOPPED) {
    audio_report_lost_device("capture");
    SDL_CloseAudioDevice(audio.capture);
    audio.capture = 0;
    audio.capture_open = false;
    mixer_close_capture();
  }
}
