// Port accesses per CPU second, the bus time they spend included: an empty port, and the DSP's
// status read that a conversion's wait repeats some 45 times. On the virtual clock an access is
// a few plain additions (goal: a correction sweep's 11.5 million accesses in a small part of its
// 0.05 s). On the real clock too: the bus's microsecond is kept by the clock and slept off, never
// waited out on the host's clock, so a run of accesses takes its bus time in real time
// (real_ms_per_1000, about 1 ms) and next to no CPU.
#include <benchmark/benchmark.h>

#include <chrono>

#include "machine/clock.h"
#include "machine/dsp_device.h"
#include "machine/ports.h"
#include "machine/sound_card.h"

namespace {

constexpr uint16_t empty_port = 0x300;

int16_t silent_line(uint64_t) { return 0; }

void BM_PortAccess(benchmark::State& state, bool virtual_clock, uint16_t port) {
  clock_init(virtual_clock);
  port_reset();
  dsp_device_attach(silent_line);
  outportb(dsp_write_port, dsp_direct_adc);   // a conversion whose sample is never taken
  unsigned sum = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) sum += inportb(port);
  const double wall_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
  if (!virtual_clock)
    state.counters["real_ms_per_1000"] = wall_ms * 1000.0 / static_cast<double>(state.iterations());
  dsp_device_detach();
  port_reset();
  clock_init(true);
}
BENCHMARK_CAPTURE(BM_PortAccess, virtual_empty_port, true, empty_port);
BENCHMARK_CAPTURE(BM_PortAccess, virtual_dsp_status, true, dsp_read_status_port);
BENCHMARK_CAPTURE(BM_PortAccess, real_empty_port, false, empty_port)->Iterations(200'000);
BENCHMARK_CAPTURE(BM_PortAccess, real_dsp_status, false, dsp_read_status_port)->Iterations(200'000);

}  // namespace
