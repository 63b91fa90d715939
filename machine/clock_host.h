// The real clock's host time, for a host with a timer of its own and for tests: the time since
// start in microseconds, and a sleep until such a time. Both null (the default): the steady
// clock, and the thread sleeps. A test that hands over a host time which stands still, or moves
// in steps of its own, sees what the bus's time does on such a timer.
#pragma once

#include <cstdint>

using ClockHostNowFn = uint64_t (*)();
using ClockHostSleepFn = void (*)(uint64_t t_us);

// Takes effect at once; clock_init(false) after it starts the real clock at the host's time.
void clock_set_host_time(ClockHostNowFn now, ClockHostSleepFn sleep_until);
