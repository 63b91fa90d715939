// A test stand-in for the FM chip's ports: a register file behind 0x388/0x389 whose status port
// answers the timer 1 detection as a chip does. For tests of code above the driver that only
// care what ends up in the registers.
#pragma once

#include <array>
#include <cstdint>

#include "machine/ports.h"

struct FmRegisterFile {
  std::array<uint8_t, 256> reg{};
  std::array<int, 256> writes{};   // how often each register was written
  uint8_t selected = 0;
  bool timer1_running = false;
};

inline FmRegisterFile fm_regs;

inline uint8_t fm_regs_read(uint16_t port) {
  if (port != 0x388) return 0xFF;
  return fm_regs.timer1_running ? 0xC0 : 0x00;
}

inline void fm_regs_write(uint16_t port, uint8_t value) {
  if (port == 0x388) {
    fm_regs.selected = value;
    return;
  }
  fm_regs.reg[fm_regs.selected] = value;
  ++fm_regs.writes[fm_regs.selected];
  if (fm_regs.selected == 0x04) fm_regs.timer1_running = value == 0x21;
}

inline void fm_regs_attach() {
  fm_regs = FmRegisterFile{};
  port_register(0x388, 2, fm_regs_read, fm_regs_write);
}
