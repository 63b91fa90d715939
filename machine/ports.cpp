#include "machine/ports.h"

std::array<PortHandlers, 0x10000> port_table;

void port_register(uint16_t first, uint16_t count, PortReadFn read, PortWriteFn write) {
  for (uint32_t p = first; p < uint32_t{first} + count && p < port_table.size(); ++p)
    port_table[p] = PortHandlers{read, write};
}

void port_unregister(uint16_t first, uint16_t count) {
  port_register(first, count, nullptr, nullptr);
}

void port_reset() { port_table.fill(PortHandlers{}); }
