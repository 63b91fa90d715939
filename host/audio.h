// The host's sound: an output that plays the card's line output and the PC speaker, and a
// capture device that is the card's line input when SONOPROBE_CARD=host. Backends behind this
// one interface: a PulseAudio server (host/audio_pulse.h), SDL2's devices (host/audio_sdl.h)
// and null audio (host/audio_null.h); what they share, the mixing and the capture ring, is
// host/audio_mixer.h. Start-up takes the first of the backends the program offers that is
// available, when the sound is first needed.
// Without a device everything is silent and nothing fails; a device that disappears leaves
// the program running.
//
// The output plays only while the clock is real; with a virtual clock it is silent. Devices
// are chosen by name (host/audio_devices.h): the whole name as the device lists show it, else
// the one name that contains the given text (case ignored).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AudioBackend {
  const char* name;
  // Whether the backend can serve here (its server answers, its library starts). Asked once,
  // before anything else of it is used; it must not hold start-up for long.
  bool (*available)();
  bool (*open_output)(const std::string& device, std::string* message);   // "" = default
  bool (*open_capture)(const std::string& device, std::string* message);  // "" = default
  void (*close)();
  // The captured sample a read for clock time at_us (real clock, at most the present) takes: a
  // conversion reads the moment it was made, however late its thread ran. False while the
  // capture has not reached the moment yet; 0 and true when there is no capture.
  bool (*capture_at)(uint64_t at_us, int16_t* sample);
  // Watching for a sound to start: from clock time since_us (real clock), the capture looks for
  // the first sample that stands out of the input's noise and notes the clock time at which
  // capture_at first shows it. A new watch replaces the last one. False when there is no
  // capture device to watch.
  bool (*capture_watch_onset)(uint64_t since_us);
  bool (*capture_onset_us)(uint64_t* shown_us);   // false until the watched onset was seen
  uint32_t (*output_latency_us)();        // the output's own lag behind the clock now
  std::vector<std::string> (*output_devices)();
  std::vector<std::string> (*capture_devices)();
  // Notices a device that has gone away (one message on the error output, then silence).
  // The runtime calls it whenever it pumps the host.
  void (*poll)();
  // The open devices as the device lists show them ("" when none is open).
  std::string (*output_name)();
  std::string (*capture_name)();
};
