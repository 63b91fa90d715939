// Direct conversions through the whole virtual bench - port bus, DSP stand-in, chip rendering and
// the default device under test - per CPU second; and whole sweeps of the program, drawing
// included: the correction sweep and a 1000-point recorded sweep on the virtual clock (goal:
// under 0.5 s of CPU each), and on the real clock the time a step takes beyond its step time and
// its conversions (goal: under 5 %).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "app/controls.h"
#include "generator/generator.h"
#include "analysis/measure.h"
#include "generator/panel.h"
#include "generator/readout.h"
#include "analysis/sweep.h"
#include "bgi/graphics.h"
#include "bgi/surface.h"
#include "dos/keyboard.h"
#include "dos/memory.h"
#include "host/audio.h"
#include "machine/clock.h"
#include "machine/line_out.h"
#include "machine/ports.h"
#include "machine/vga_status.h"
#include "runtime/delay.h"
#include "xview/internal.h"
#include "drivers/dsp.h"
#include "drivers/fm.h"
#include "testbench/card.h"
#include "tests/support/resets.h"

namespace {

void start_bench(const char* dut) {
  program_test::reset_program();
  std::string message;
  if (!card_init(CardMode::bench, dut, nullptr, &message)) std::abort();
  tone_init();
  fm_key_on(tone_channel);
}

void BM_DirectConversion(benchmark::State& state, const char* dut) {
  start_bench(dut);
  unsigned sum = 0;
  for (auto _ : state) {
    dsp_write(dsp_direct_adc);
    sum += dsp_read();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
  card_shutdown();
}
BENCHMARK_CAPTURE(BM_DirectConversion, default_loudspeaker, "");
BENCHMARK_CAPTURE(BM_DirectConversion, wire, "wire");

// The measurements of a correction sweep: F-numbers 1 to 998 in block 7, one measure_level each
// (500, 300 or 50 conversions by the frequency the multiplier shows), with the live plot.
void BM_CorrectionSweepMeasurements(benchmark::State& state) {
  start_bench("");
  int driver = DETECT, mode = 0;
  initgraph(&driver, &mode, "");
  fm_set_block(tone_channel, 7);
  uint64_t conversions = 0;
  for (auto _ : state) {
    moveto(0, 126);
    meas.corr_index = 1;
    for (int16_t fnum = 1; fnum < 999; ++fnum) {
      fm_set_fnum(tone_channel, fnum);
      delay(sweep.step_delay_ms);
      meas.plot_x = (fnum - 1) * (435.0f / 998.0f);
      benchmark::DoNotOptimize(measure_level(fnum));
      conversions += measure_sample_count(
          static_cast<int16_t>(fnum / gen.fnum_per_hz * gen.mult_factor));
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(conversions));
  state.counters["conversions_per_sweep"] =
      static_cast<double>(conversions) / static_cast<double>(state.iterations());
  card_shutdown();
  closegraph();
}
BENCHMARK(BM_CorrectionSweepMeasurements)->Unit(benchmark::kMillisecond);

// The program as it runs a sweep: the bench card, graphics, the toolkit and the whole panel,
// with the main window open, on the clock asked for.
void start_program(bool virtual_clock) {
  start_bench("");
  clock_init(virtual_clock);
  vga_status_attach();
  readout_reset();
  sweep_run_reset();
  xv_init(DETECT, 9);
  build_panel();
  xv_open(panel.main_window);
  fm_key_off(tone_channel);
}

void stop_program() {
  closegraph();
  card_shutdown();
  mem_init(mem_default_budget);
}

// The conversions one pass makes: measure_level's sample counts by frequency.
uint64_t pass_conversions(int16_t first, int16_t last) {
  uint64_t n = 0;
  for (int16_t f = first; f <= last; ++f)
    n += static_cast<uint64_t>(measure_sample_count(gen_whole_hz(f, gen.mult_factor)));
  return n;
}

// F-numbers 1 to 998 at block 7, 240,000 conversions at the start multiplier, drawn live.
void BM_CorrectionSweep(benchmark::State& state) {
  start_program(true);
  sweep.step_delay_ms = 0;
  for (auto _ : state) ref_sweep();
  state.counters["conversions"] = static_cast<double>(pass_conversions(1, 998));
  stop_program();
}
BENCHMARK(BM_CorrectionSweep)->Unit(benchmark::kMillisecond);

// One pass of a multigraph sweep over F-numbers 0 to 999 (1000 points, LIN) at step time 0: the
// work of every recording sweep's point, drawn live. A key waiting ends it after the pass.
void BM_RecordedSweep1000Points(benchmark::State& state) {
  start_program(true);
  sweep.step_delay_ms = 0;
  sweep.sweep_start_fnum = 0;
  sweep.sweep_stop_fnum = 999;
  kbd_push({' ', 0x39});
  for (auto _ : state) {
    sweep.curve_index = 0;
    sweep_multi();
  }
  state.counters["conversions"] = static_cast<double>(pass_conversions(0, 999));
  stop_program();
}
BENCHMARK(BM_RecordedSweep1000Points)->Unit(benchmark::kMillisecond);

// On the real clock: a pass of 100 points (F-numbers 700 to 799, 534-609 Hz, 50 conversions
// each) at a step time of 10 ms (or 0), against what its steps must take: 100 step times plus
// the conversions, timed on their own first. overhead_pct is the rest: the chip's register
// writes, the program's own work and the sleep's late wake-ups; overhead_beyond_writes_pct
// leaves out the writes' time, also timed on its own. The pass is timed on the host's clock,
// once the host has caught up with the bus time the clock ran ahead by (pass_wall_ms): the
// time a user waits.
void BM_RealClockStepOverhead(benchmark::State& state) {
  start_program(false);
  const int16_t step_ms = static_cast<int16_t>(state.range(0));
  sweep.step_delay_ms = step_ms;
  sweep.sweep_start_fnum = 700;
  sweep.sweep_stop_fnum = 799;
  const uint64_t conversions = pass_conversions(700, 799);
  kbd_push({' ', 0x39});
  // The fastest of the runs: the machine's other work only ever adds time.
  double conversions_us = 1e300, writes_us = 1e300, pass_us = 1e300;
  for (auto _ : state) {
    fm_key_on(tone_channel);
    const uint64_t c0 = clock_us();
    for (uint64_t i = 0; i < conversions; ++i) {
      dsp_write(dsp_direct_adc);
      benchmark::DoNotOptimize(dsp_read());
    }
    conversions_us = std::min(conversions_us, static_cast<double>(clock_us() - c0));
    const uint64_t w0 = clock_us();
    for (int16_t f = 700; f < 800; ++f) fm_set_fnum(tone_channel, f);
    writes_us = std::min(writes_us, static_cast<double>(clock_us() - w0));
    sweep.curve_index = 0;
    clock_wait_until_us(clock_us());
    const auto t0 = std::chrono::steady_clock::now();
    sweep_multi();
    clock_wait_until_us(clock_us());
    const auto t1 = std::chrono::steady_clock::now();
    pass_us = std::min(pass_us, std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  const double due_us = 100 * 1000.0 * step_ms + conversions_us;
  state.counters["pass_wall_ms"] = pass_us / 1000.0;
  state.counters["due_ms"] = due_us / 1000.0;
  state.counters["overhead_pct"] = (pass_us - due_us) / due_us * 100.0;
  // The chip's own waits after each register write (two writes a step) are part of a step too.
  state.counters["writes_ms"] = writes_us / 1000.0;
  state.counters["overhead_beyond_writes_pct"] =
      (pass_us - due_us - writes_us) / (due_us + writes_us) * 100.0;
  stop_program();
}
BENCHMARK(BM_RealClockStepOverhead)->Arg(10)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
