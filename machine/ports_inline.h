// The bus's fast path, included by ports.h only. A correction sweep makes some 11 million port
// accesses, nearly all status reads in a device's wait loop; as a call into ports.cpp each
// cost about a sixth more. So the decoder's table is visible here, for inportb and outportb;
// nothing else touches it but ports.cpp.
#pragma once

#include <array>
#include <cstdint>

#include "machine/clock.h"

// One entry per port address, as a bus decoder would see it. 64 Ki entries of two pointers:
// a direct table keeps every access a single lookup.
struct PortHandlers {
  PortReadFn read = nullptr;    // null: the port reads as the empty bus
  PortWriteFn write = nullptr;  // null: writes are lost
};
extern std::array<PortHandlers, 0x10000> port_table;

constexpr uint8_t port_empty_bus = 0xFF;  // nothing drives the data lines; the pull-ups read high

inline uint8_t inportb(uint16_t port) {
  clock_spend_bus_us(port_access_us);
  PortReadFn read = port_table[port].read;
  return read ? read(port) : port_empty_bus;
}

inline void outportb(uint16_t port, uint8_t value) {
  clock_spend_bus_us(port_access_us);
  PortWriteFn write = port_table[port].write;
  if (write) write(port, value);
}
