// The FM synthesizer driver: the card's OPL2 (YM3812) behind ports 0x388 and 0x389.
//
// This is the only code that talks to the chip. Channels are numbered 1-9 at this interface;
// channel - 1 is the register and shadow index. Register map (published YM3812 data):
//
//   0x01        --x----- waveform select enable
//   0x02        xxxxxxxx timer 1 preset (80 us per count)
//   0x04        xxxxxxxx timer control: 0x60 masks and stops both, 0x80 resets the flags,
//                        0x21 starts timer 1 with timer 2 masked
//   0x08        xxxxxxxx composite-sine mode, note select (written 0)
//   0x20+op     xxxxxxxx tremolo, vibrato, sustained envelope, key-scale rate, multiple
//   0x40+op     xx------ key-scale level    --xxxxxx total level (0.75 dB per step)
//   0x60+op     xxxx---- attack rate        ----xxxx decay rate
//   0x80+op     xxxx---- sustain level      ----xxxx release rate
//   0xA0+n      xxxxxxxx F-number, low 8 bits
//   0xB0+n      --x----- key on   ---xxx-- block   ------xx F-number, high 2 bits
//   0xBD        xxxxxxxx tremolo/vibrato depth, rhythm mode (written 0xC0)
//   0xC0+n      ----xxx- feedback   -------x connection (1: both operators sound)
//   0xE0+op     ------xx waveform 0-3
//
// Status (read of 0x388): bit 7 interrupt, bit 6 timer 1 expired, bit 5 timer 2 expired.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "machine/sound_card.h"

// The ports, fm_address_port and fm_data_port: machine/sound_card.h.

// The FM voice record (the "SBI" layout), 39 bytes.
constexpr size_t fm_voice_size = 39;
using FmVoice = std::array<uint8_t, fm_voice_size>;

constexpr size_t fm_voice_magic = 0;         // "SBI" and its zero byte
constexpr size_t fm_voice_name = 4;          // 19 bytes, zero-terminated
constexpr size_t fm_voice_mod_char = 23;     // -> 0x20 + op
constexpr size_t fm_voice_car_char = 24;     // -> 0x23 + op
constexpr size_t fm_voice_mod_level = 25;    // -> 0x40 + op
constexpr size_t fm_voice_car_level = 26;    // -> 0x43 + op
constexpr size_t fm_voice_mod_attack = 27;   // -> 0x60 + op
constexpr size_t fm_voice_car_attack = 28;   // -> 0x63 + op
constexpr size_t fm_voice_mod_sustain = 29;  // -> 0x80 + op
constexpr size_t fm_voice_car_sustain = 30;  // -> 0x83 + op
constexpr size_t fm_voice_mod_wave = 31;     // -> 0xE0 + op
constexpr size_t fm_voice_car_wave = 32;     // -> 0xE3 + op
constexpr size_t fm_voice_feedback = 33;     // feedback / connection, kept but not loaded

// Shadow of the registers the driver changes bit by bit; the last value written to each.
constexpr size_t fm_shadow_size = 33;
constexpr size_t fm_shadow_01 = 0;           // register 0x01 (1-3 unused)
constexpr size_t fm_shadow_08 = 4;           // register 0x08
constexpr size_t fm_shadow_a0 = 5;           // 0xA0-0xA8 at 5-13
constexpr size_t fm_shadow_b0 = 14;          // 0xB0-0xB8 at 14-22
constexpr size_t fm_shadow_bd = 23;          // register 0xBD
constexpr size_t fm_shadow_c0 = 24;          // 0xC0-0xC8 at 24-32

extern std::array<uint8_t, fm_shadow_size> fm_shadow;   // all zero at program start
extern FmVoice fm_default_voice;                          // all zero until fm_detect succeeds

uint8_t fm_op_offset(int16_t channel);       // modulator operator offset; carrier is + 3

void fm_write(uint8_t reg, uint8_t value);
void fm_delay(int16_t n);                    // (n / 10) * 16 reads of the status port
int16_t fm_detect();                         // 1 when timer 1 answers as the chip's does
void fm_get_default_voice(FmVoice& record);
void fm_reset();                             // the chip: every channel silent, default voice loaded
void fm_load_voice(int16_t channel, const FmVoice& record);
void fm_set_fnum(int16_t channel, int16_t fnum);
void fm_set_block(int16_t channel, int16_t block);
void fm_set_feedback(int16_t channel, int16_t feedback);
void fm_set_connection(int16_t channel, int16_t connection);
void fm_key_on(int16_t channel);
void fm_key_off(int16_t channel);
void fm_voice_set_level(FmVoice& record, int16_t which, int16_t level);

// The driver's own memory only - the shadow and the default voice back to all zero, as at
// program start; no port is touched (tests). fm_reset writes the chip; fm_device_reset
// (machine/fm_device.h) puts the emulated chip itself back to power-on.
void fm_shadow_reset();
