// The sound card's ports as its address decoders answer them, and the one DSP command the
// program uses: the one home of these numbers for the devices that answer there and the
// drivers that talk to them. And the card put on the bus, its two devices together.
//
//   0x388  write  FM chip: register number        read  FM status
//   0x389  write  FM chip: value for that register
//   0x22A  read   DSP: the waiting data byte
//   0x22C  write  DSP: command or data byte       read  write-buffer status, bit 7 busy
//   0x22E  read   DSP: read-buffer status, bit 7 set while a byte is waiting
#pragma once

#include <cstdint>

#include "machine/dsp_device.h"

constexpr uint16_t fm_address_port = 0x388;
constexpr uint16_t fm_data_port = 0x389;

constexpr uint16_t dsp_data_port = 0x22A;
constexpr uint16_t dsp_write_port = 0x22C;
constexpr uint16_t dsp_read_status_port = 0x22E;
constexpr uint8_t dsp_status_bit = 0x80;           // in both status ports
constexpr uint8_t dsp_direct_adc = 0x20;           // one 8-bit sample of the line input

// Sees each write to the FM ports once the chip has it: what stands behind the line input may
// want to know when the sound changes.
using FmWriteWatch = void (*)(uint16_t port, uint8_t value);

// Puts the card on the bus: the FM chip on its two ports (restarting the line output) and the
// DSP converting `line_input`, the 16-bit sample at the card's line input at a clock time.
// `fm_watch` may be null.
void sound_card_attach(LineInputFn line_input, FmWriteWatch fm_watch);
void sound_card_detach();   // the card's ports read as an empty bus again; safe when not attached
