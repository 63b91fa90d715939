// The sound card's FM chip on the port bus: 0x388 takes a register number and reads as the
// status register, 0x389 takes the value for the selected register. Each write renders the line
// output up to its own moment first (machine/line_out.h), then reaches the chip.
//
// The two timers run on the clock: timer 1 counts 80 us ticks, timer 2 320 us ticks, from the
// preset in register 0x02 / 0x03 up to 256. Their state is worked out from the clock's time at
// each status read, so a program that starts a timer and polls the status sees it expire after
// the same clock time in either clock mode.
//
// Recordings: the line output as a WAV file, and every register write as a log line
// "<sample> <reg> <value>" (formats/opl_log.h) that tools/opl-render plays back.
#pragma once

#include <cstdint>
#include <string>

#include "machine/sound_card.h"

// The ports: machine/sound_card.h. A read of the data port gives 0xFF: the chip has no data.

constexpr uint32_t fm_timer1_tick_us = 80;
constexpr uint32_t fm_timer2_tick_us = 320;

void fm_device_attach();     // resets the device and claims its ports, timed by the clock
void fm_device_detach();     // gives the ports back

// What the port handlers run; usable directly with a time source of one's own.
using FmTimeSource = uint64_t (*)();
void fm_device_set_time_source(FmTimeSource now_us);   // attach sets the clock's
// The emulated chip at power-on: timers stopped, flags clear, the line output restarted.
void fm_device_reset();
uint8_t fm_device_read(uint16_t port);
void fm_device_write(uint16_t port, uint8_t value);

// Starts recording to the files named (an empty name records nothing of that kind). A file that
// cannot be created is refused with *message naming it, and nothing is recorded.
bool fm_device_open_recordings(const std::string& wav, const std::string& log, std::string* message);
// Renders up to now, writes the log's end line, completes the WAV header and closes both. A
// failed write (a full disk, the 4 GiB limit of a WAV file) is reported on stderr and makes it
// return false. Safe to call when nothing is recording.
bool fm_device_close_recordings();
