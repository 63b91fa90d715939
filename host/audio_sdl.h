// SDL2's audio devices: the output and capture devices SDL opens, their callbacks handing the
// buffers to the mixer (host/audio_mixer.h). The program offers it after the PulseAudio
// backend, and alone when SDL_AUDIODRIVER names one of SDL's drivers.
#pragma once

#include "host/audio.h"

extern const AudioBackend audio_sdl;

// Looks at once whether a device has gone (the window host calls it when SDL reports one).
void audio_sdl_check_devices();

// The user chose one of SDL's own drivers by SDL_AUDIODRIVER (its disk driver, say, or its own
// PulseAudio backend): then the program offers SDL's audio alone.
bool audio_sdl_driver_chosen();
