// The host's audio whatever device plays it: the card's line output and the PC speaker mixed
// into an output device's buffers, and the capture ring that is the card's line input in host
// mode, with the watch for a sound's onset. It includes no host library: each backend (SDL's
// devices, a PulseAudio server, a browser's audio) opens its device, tells the mixer the format
// and hands it the device's buffers from its own audio thread.
//
// Times of the capture are steady microseconds (mixer_steady_us); the program's clock differs
// from them by a constant, which the clock-time calls at the end take care of.
#pragma once

#include <cstdint>

// ---- Output ----------------------------------------------------------------------------------

// Sets the feed up for a device at rate_hz that asks for `frames` at a time (its buffer).
void mixer_open_output(uint32_t rate_hz, int frames);
// Fills frames x channels interleaved samples: the line output rendered up to now, resampled to
// the device's rate a steady lag behind, plus the speaker. On the backend's audio thread.
void mixer_play(int16_t* out, int frames, int channels);
uint32_t mixer_feed_lag_us();   // the feed's lag behind the newest rendered sample, last fill
uint32_t mixer_buffer_us();     // one device buffer
uint32_t mixer_start_lag_us();  // where a fresh feed starts: one buffer and a margin behind

// Whether the output has nothing to sound from the next fill's start up to the newest rendered
// sample (the line rendered up to now to know): the speaker is off and the line is silent. When
// it answers true the next fill starts afresh. On the output's thread, like the fills.
bool mixer_quiet();
// The output rested and is woken by a sound: notes the newest rendered sample, where it starts.
void mixer_wake();
// The first fill after the wake, of `frames` that the device plays from the moment it has them:
// silence, then the line from where the wake found it (or a little earlier, when the wake
// came just now) up to a fill and a margin behind the newest rendered sample. The sound so
// waits only for the request ahead of it, about as it does while the output plays, and the
// next fills go on from there at the lag a playing output keeps.
void mixer_play_woken(int16_t* out, int frames, int channels);

// ---- Capture ---------------------------------------------------------------------------------

void mixer_open_capture(uint32_t rate_hz);
void mixer_close_capture();
// A block of frames x channels interleaved samples that arrived at now_us (averaged to mono).
void mixer_take(const int16_t* in, int frames, int channels, uint64_t now_us);
// The sample a read for the moment at_us takes: one span behind the present (see CaptureSpan)
// as the newest block came, and walking on from there at the signal's pace. False when the
// capture has not reached the moment yet (the sample is then the newest, or 0 before the first
// block); 0 and true when no capture is open, since nothing will come.
bool mixer_capture_at_steady(uint64_t at_us, int16_t* sample);
// Watches for a sound that left the program at since_us: blocks that arrived before it are the
// input's noise; in the first that arrived after it, the first sample that stands out of the
// noise (4 times its loudest, and at least -48 dBFS) is the onset. A new watch replaces the
// last. False when no capture is open.
bool mixer_watch_onset_at(uint64_t since_us);
// From when mixer_capture_at_steady shows the watched onset; false until it was seen.
bool mixer_onset_at(uint64_t* shown_us);

uint64_t mixer_steady_us();
void mixer_reset();   // no output, no capture, nothing captured

// ---- The backend calls every backend shares, on the program's clock -------------------------

bool mixer_capture_at(uint64_t at_us, int16_t* sample);
bool mixer_capture_watch_onset(uint64_t since_us);
bool mixer_capture_onset_us(uint64_t* shown_us);
