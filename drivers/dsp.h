// DSP access: the sound card's digital sound processor as the input meter. Only the direct
// 8-bit conversion (command 0x20) is used: one sample of the line input per command, an
// unsigned byte in which 128 stands for a silent input.
// The ports and the command: machine/sound_card.h.
#pragma once

#include <cstdint>

#include "machine/sound_card.h"

// A real DSP takes a byte or delivers a conversion within about 100 us, a hundred status reads
// of the ISA bus; a wait gives up after this much clock time so that a missing card cannot hang
// the program. Timed by the clock rather than counted, because the emulated bus is much
// faster than 1 us a read when the clock is real.
constexpr uint64_t dsp_wait_us = 4096;

// The sample reported when the DSP does not answer: a silent input.
constexpr uint16_t dsp_silent_level = 128;

void dsp_write(uint16_t value);   // waits for the write buffer, sends the low byte
uint16_t dsp_read();              // waits for a byte and returns it, 0-255
// True when the last dsp_write or dsp_read gave up waiting: the DSP did not answer.
bool dsp_no_answer();
void dsp_access_reset();          // forgets a missed answer (tests)
