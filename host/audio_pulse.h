// The host's audio on a PulseAudio server (or PipeWire's PulseAudio service), through libpulse's
// threaded main loop. Offered before SDL's audio: it lets the program choose the server's
// buffering itself, hear of underruns, and list every sink and source (monitors too) under
// names that tell them apart.
//
// The output asks the server for a small buffer and grows it by half whenever the server ran
// dry while it played sound, up to 100 ms; a PULSE_LATENCY_MSEC the user set is left to libpulse
// and not grown. After seconds of silence the output stream is released, so that neither the
// program nor the server does anything for it; the first register write or speaker change that
// makes sound connects it again.
//
// A server that takes the connection but does not answer (stopped, say) is given a moment and
// then left: the backend is available but opens nothing, and the program runs silently.
#pragma once

#include "host/audio.h"

extern const AudioBackend audio_pulse;
