// The clock: microseconds for the devices, milliseconds for the program. It only keeps time;
// the DOS delay() that waits on it is the runtime's (runtime/delay.h).
//
// Two modes. Real: the clock is wall time since start and delays sleep (port accesses move it
// on as the bus's time, and the host catches up with it: clock.cpp says how). Virtual: the clock
// moves only when something spends time - a delay, a port access (about 1 us, as on the ISA
// bus, so busy-wait loops on a device end), an input poll - or when the program is idle and
// the clock skips ahead to the next scripted command. Nothing sleeps in virtual mode.
//
// Threads. The clock belongs to the program's thread: it alone moves it and reads clock_us(),
// and a port access costs it a few plain additions. Another thread (the host's audio thread,
// rendering the line output up to now) reads clock_shared_us() instead. clock_init runs before
// any other thread looks at the clock.
#pragma once

#include <cstdint>

void clock_init(bool virtual_clock);
inline bool clock_virtual();
inline uint64_t clock_us();              // microseconds since clock_init; the program's thread
uint32_t clock_ms();                     // clock_us() / 1000
void clock_advance_us(uint64_t us);      // virtual: moves the clock on; real: nothing
void clock_wait_until_us(uint64_t t_us); // virtual: jumps to t; real: sleeps until the host is at t

// The time of a bus access, spent before the device sees it: the clock moves on by `us`, on
// the real clock too, whose host catches up at the next wait or on the way.
inline void clock_spend_bus_us(uint64_t us);

// The clock as any thread may read it. Virtual: the time as it was at the latest delay, input
// poll or wait (a port access does not publish its microsecond); real: the host's time, which
// the program's clock keeps within about a millisecond of.
uint64_t clock_shared_us();

// Time spent by the program (delays, port accesses) bumps this count; input polls compare it
// to see whether the program did anything since it last looked for input.
inline uint64_t clock_activity();
inline void clock_note_activity();

#include "machine/clock_inline.h"   // the inline ones: a sweep makes millions of port accesses
