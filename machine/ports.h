// The I/O port bus: byte reads and writes dispatched to the device stand-ins registered by
// address. Unclaimed ports read 0xFF and ignore writes, as an empty ISA bus does.
// Every access costs port_access_us of clock time before it reaches the device, as the ISA bus
// took about a microsecond (machine/clock.cpp says what that is on the real clock).
#pragma once

#include <cstdint>

constexpr uint64_t port_access_us = 1;

using PortReadFn = uint8_t (*)(uint16_t port);
using PortWriteFn = void (*)(uint16_t port, uint8_t value);

// Claims ports first .. first + count - 1; either handler may be null (reads 0xFF / ignored).
void port_register(uint16_t first, uint16_t count, PortReadFn read, PortWriteFn write);
void port_unregister(uint16_t first, uint16_t count);
void port_reset();                       // no port claimed (tests)

inline uint8_t inportb(uint16_t port);
inline void outportb(uint16_t port, uint8_t value);

#include "machine/ports_inline.h"   // the inline ones: a sweep makes millions of accesses
