// The card's line output: the FM chip's samples, mono 16-bit at the chip's own rate, rendered
// on demand up to the clock. A register write first renders up to its own moment, then takes
// effect; the host's audio output and the virtual bench read the same rendered stream.
// Safe to call from the host's audio thread.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t line_rate_hz = 49716;
constexpr size_t line_keep_samples = 1u << 17;   // about 2.6 s of history kept for readers

uint64_t line_sample_at_us(uint64_t us);        // the output sample due at a clock time
void line_render_to(uint64_t sample);           // renders every sample before this index
void line_render_to_now();                      // line_render_to(line_sample_at_us(clock_shared_us()))
uint64_t line_rendered();                       // samples rendered so far
// Copies rendered samples [from, from + n) into out (0 for samples no longer or not yet kept).
void line_read(uint64_t from, int16_t* out, size_t n);
// line_render_to(end), then line_read(from, out, n), in one go: the bench's way, a few samples
// up to each conversion.
void line_render_read(uint64_t end, uint64_t from, int16_t* out, size_t n);
void line_reset();                              // a silent chip at power-on, nothing rendered

// A register write to the chip behind the line: renders every sample before `sample`, then
// writes. A write for a sample already rendered (the audio thread got there first) takes effect
// at the next sample to render. Returns the sample index at which the write took effect.
uint64_t line_write_register(uint64_t sample, uint8_t reg, uint8_t value);

// Listeners to the stream as it is rendered. Each gets every sample exactly once, in order and
// without gaps, from line_rendered() at the time it was set. It runs on whichever thread renders
// (the program's, or the host's audio thread) with the line's lock held, so it must be quick and
// must not call any line_* function. Null removes it. line_reset keeps the listeners.
using LineTap = void (*)(const int16_t* samples, size_t n);
void line_set_tap(LineTap tap);                 // for the virtual bench
void line_set_recorder(LineTap tap);            // for the recording of the line output

// A listener to the register writes as they take effect, with the sample index they take effect
// at, for a player that renders its own copy of the chip (the web build's audio worklet);
// reg -1 is a reset to power-on. Called with the line's lock held, like the taps. Null removes it.
using LineRegisterTap = void (*)(uint64_t sample, int reg, uint8_t value);
void line_set_register_tap(LineRegisterTap tap);

// Told when a register write makes a silent chip sound (a key-on, say): on the writer's thread,
// after the line's lock is released, so it may take locks of its own. The host's resting audio
// output wakes on it instead of looking at the line now and then. Null removes it.
using LineWake = void (*)();
void line_set_wake(LineWake wake);
