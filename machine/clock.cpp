#include "machine/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "machine/clock_host.h"

// The bus time of the real clock. On the PC a port access held the ISA bus for about a
// microsecond of real time, and the program's device waits count on it: the FM chip's timer
// detection reads the status until timer 1 has run out, and a DSP conversion is a run of 45-odd
// status reads. Here an access takes nanoseconds. Waiting each microsecond out on the host's
// clock would keep a core busy, and where the host's timer moves in coarse steps (100 us in a
// browser) each access would wait a whole step. So the clock keeps its own time, which bus
// accesses move on, and the host catches up by sleeping:
//
// - A device sees the bus's pace whatever the host's timer does: 45 status reads are 45 us.
// - Waits sleep until the host reaches a deadline in the clock's time, and the clock then reads
//   the deadline itself, not the moment the host woke: a delay after a run of accesses lasts its
//   time plus theirs, and a late wake-up does not add up over the steps of a sweep.
// - A run of accesses with no wait between (500 conversions are 24 ms of bus time; a sweep at
//   step time 0 has no wait at all) is settled on the way: every real_look_us of bus time the
//   clock looks how far ahead of the host it is, and beyond real_lead_most_us it sleeps until
//   only half of that is left, so that the rest of the lead absorbs the late wake-up.
// - Where the host runs ahead (the program's own work, a wake-up later than the lead could take
//   up), the clock follows it to within real_lag_most_us.
//
// So the clock stays within about a millisecond of the host, either way: the line output it
// renders is that close to what the host's audio plays, and a sweep's step lasts its step time
// plus its conversions.
ClockState clock_state;

namespace {
constexpr uint64_t real_look_us = 250;
constexpr uint64_t real_lead_most_us = 1000;
constexpr uint64_t real_lag_most_us = 1000;

// The host's time and sleep: the steady clock, unless a host or a test hands others over.
struct HostTime {
  ClockHostNowFn now = nullptr;
  ClockHostSleepFn sleep_until = nullptr;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};
HostTime host_time;

uint64_t steady_host_us() {
  auto since = std::chrono::steady_clock::now() - host_time.start;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

void steady_sleep_until_us(uint64_t t_us) {
  std::this_thread::sleep_until(host_time.start + std::chrono::microseconds(t_us));
}

uint64_t host_us() { return host_time.now ? host_time.now() : steady_host_us(); }

void sleep_until_host_us(uint64_t t_us) {
  if (host_time.sleep_until) host_time.sleep_until(t_us);
  else steady_sleep_until_us(t_us);
}

uint64_t real_now_us(uint64_t host) {
  ClockState& s = clock_state;
  const uint64_t lag_floor = host > real_lag_most_us ? host - real_lag_most_us : 0;
  s.real_us = std::max(s.real_us + s.real_bus_due_us, lag_floor);
  s.real_bus_due_us = 0;
  return s.real_us;
}

void settle_real() {
  clock_state.real_unlooked_us = 0;
  const uint64_t host = host_us();
  const uint64_t now = real_now_us(host);
  if (now > host + real_lead_most_us) sleep_until_host_us(now - real_lead_most_us / 2);
}

void publish() { clock_state.shared_us.store(clock_state.virtual_us, std::memory_order_release); }

}  // namespace

void clock_init(bool virtual_clock) {
  ClockState& s = clock_state;
  s.virtual_mode = virtual_clock;
  s.virtual_us = 0;
  s.activity = 0;
  host_time.start = std::chrono::steady_clock::now();
  s.real_us = host_us();
  s.real_bus_due_us = s.real_unlooked_us = 0;
  publish();
}

void clock_set_host_time(ClockHostNowFn now, ClockHostSleepFn sleep_until) {
  host_time.now = now;
  host_time.sleep_until = sleep_until;
}

uint32_t clock_ms() { return static_cast<uint32_t>(clock_us() / 1000); }

void clock_advance_us(uint64_t us) {
  if (!clock_state.virtual_mode) return;
  clock_state.virtual_us += us;
  publish();
}

void clock_wait_until_us(uint64_t t_us) {
  ClockState& s = clock_state;
  if (!s.virtual_mode) {
    sleep_until_host_us(t_us);
    real_now_us(host_us());
    s.real_us = std::max(s.real_us, t_us);
    return;
  }
  // Never backwards: a time already passed leaves the clock where it is.
  s.virtual_us = std::max(s.virtual_us, t_us);
  publish();
}

uint64_t clock_shared_us() {
  return clock_state.virtual_mode ? clock_state.shared_us.load(std::memory_order_acquire) : host_us();
}

uint64_t clock_real_us() { return real_now_us(host_us()); }

void clock_real_spend_bus_us(uint64_t us) {
  ClockState& s = clock_state;
  s.real_bus_due_us += us;
  s.real_unlooked_us += us;
  if (s.real_unlooked_us >= real_look_us) settle_real();
}
