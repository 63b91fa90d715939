#include "runtime/delay.h"

#include <algorithm>
#include <cstdint>

#include "machine/clock.h"
#include "runtime/script.h"
#include "runtime/session.h"

// The DOS delay() spun on the timer while the keyboard interrupt went on taking keys. Here a
// virtual clock simply moves on. A real one sleeps to an absolute deadline (so early or late
// wake-ups do not add up over many calls) in slices, handing the host its events between them:
// the window stays alive and shows what was drawn before a long delay (the title screen's 3 s),
// and keys typed meanwhile reach the keyboard buffer as they did on the PC.
namespace {
constexpr uint64_t real_delay_slice_us = 20'000;
}

// Scripted keys and pointer changes fall due during a delay too, as the keyboard interrupt
// fills the type-ahead buffer while a DOS program busy-waits; so does a scripted screenshot,
// which can show what is on the screen only for the length of a delay.
void delay(unsigned ms) {
  clock_note_activity();
  const bool virtual_clock = clock_virtual();
  uint64_t deadline = clock_us() + uint64_t{ms} * 1000;
  for (;;) {
    if (!virtual_clock) session_pump_host();
    script_run_due();
    uint64_t now = clock_us();
    if (now >= deadline) return;
    // A command held back (keys waiting for room in a full buffer) is not a reason to stop.
    uint64_t due = script_next_due_us();
    uint64_t until = due > now ? std::min(deadline, due) : deadline;
    clock_wait_until_us(virtual_clock ? until : std::min(until, now + real_delay_slice_us));
  }
}
