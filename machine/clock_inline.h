// The clock's fast path, included by clock.h only. A correction sweep makes some 11 million port
// accesses, each spending bus time and reading the clock again in the device and in the loop
// that polls it: as calls into clock.cpp they took 40 % of the sweep's time. So the record the
// program's thread owns is visible here, for the few inline functions that read or move it;
// nothing else touches it but clock.cpp.
#pragma once

#include <atomic>
#include <cstdint>

struct ClockState {
  bool virtual_mode = true;      // set once by clock_init
  uint64_t virtual_us = 0;       // virtual time, microseconds since clock_init
  uint64_t activity = 0;         // bumped by time the program spends
  uint64_t real_us = 0;          // real: the clock's latest reading, within a ms of the host's
  uint64_t real_bus_due_us = 0;  // real: bus time spent since that reading
  uint64_t real_unlooked_us = 0; // real: bus time since the clock last looked how far ahead it is
  std::atomic<uint64_t> shared_us{0};  // virtual: virtual_us as last published, for other threads
};
extern ClockState clock_state;

uint64_t clock_real_us();                  // the real clock's reading (clock.cpp)
void clock_real_spend_bus_us(uint64_t us); // the real clock's share of a bus access (clock.cpp)

inline bool clock_virtual() { return clock_state.virtual_mode; }

inline uint64_t clock_us() { return clock_state.virtual_mode ? clock_state.virtual_us : clock_real_us(); }

inline void clock_spend_bus_us(uint64_t us) {
  ++clock_state.activity;
  if (clock_state.virtual_mode) clock_state.virtual_us += us;
  else clock_real_spend_bus_us(us);
}

inline uint64_t clock_activity() { return clock_state.activity; }

inline void clock_note_activity() { ++clock_state.activity; }
