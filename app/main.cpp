#include "app/startup.h"
#include "host/audio_pulse.h"
#include "host/audio_sdl.h"
#include "host/host_sdl.h"
#include "runtime/session.h"

// The program is the one place that chooses its window and sound: SDL's window, and a
// PulseAudio server's streams when one answers, else SDL's audio.
int main(int argc, char** argv) {
  if (audio_sdl_driver_chosen()) session_set_backends(&host_sdl, {&audio_sdl});
  else session_set_backends(&host_sdl, {&audio_pulse, &audio_sdl});
  return sonoprobe_main(argc, argv);
}
