// The PC speaker: a square wave at the given frequency until nosound().
// Mixed into the host's audio output; silent without an audio device.
#pragma once

#include <cstdint>

void sound(unsigned hz);
void nosound();
unsigned speaker_hz();                   // 0 when silent
uint64_t speaker_sound_calls();          // how many times sound() was called (tests count beeps)
// Adds the speaker's square wave to n samples at the given rate (host audio thread).
void speaker_mix(int16_t* out, int n, int sample_rate);
void speaker_reset();                    // keeps the wake below
// Told when sound() starts the speaker from silence, on the caller's thread (the host's resting
// audio output wakes on it). Null removes it.
using SpeakerWake = void (*)();
void speaker_set_wake(SpeakerWake wake);
