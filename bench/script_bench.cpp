// How much CPU a headless scripted run spends on the platform's input poll and clock, per
// minute of virtual time. The goal: well under a second of CPU for a minute of the program.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dos/keyboard.h"
#include "dos/mouse.h"
#include "machine/clock.h"
#include "machine/ports.h"
#include "machine/vga_status.h"
#include "runtime/script.h"
#include "runtime/session.h"

namespace {
constexpr uint64_t minute_us = 60'000'000;

// A script with a key every 100 ms for a minute: 600 keys.
void load_minute_script() {
  std::string path = (std::filesystem::temp_directory_path() / "sonoprobe-bench-script.txt").string();
  {
    std::ofstream f(path);
    for (int i = 0; i < 600; ++i) f << "wait 100\nkey a\n";
  }
  std::string error;
  script_load(path, &error);
  std::filesystem::remove(path);
}

void start() {
  clock_init(true);
  port_reset();
  vga_status_attach();
  kbd_reset();
  mouse_reset_state();
  script_reset();
  load_minute_script();
  session_poll_setup(false);
}

// The worst case: a loop that never idles, reading a port and polling the keyboard each turn
// (a retrace wait, a DSP busy-wait), so the clock moves only by the cost of the two.
void BM_BusyPollingMinute(benchmark::State& state) {
  uint64_t polls = 0;
  for (auto _ : state) {
    start();
    while (clock_us() < minute_us) {
      benchmark::DoNotOptimize(inportb(vga_status_port));
      if (kbhit()) getch();
      ++polls;
    }
  }
  session_poll_reset();
  state.counters["polls_per_minute"] = static_cast<double>(polls) / static_cast<double>(state.iterations());
  state.counters["polls_per_s"] = benchmark::Counter(static_cast<double>(polls), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BusyPollingMinute)->Unit(benchmark::kMillisecond);

// The event loop at rest: pointer reads and key tests with nothing to do, skipping ahead to
// each scripted key.
void BM_IdleEventLoopMinute(benchmark::State& state) {
  for (auto _ : state) {
    start();
    int b = 0, x = 0, y = 0;
    while (clock_us() < minute_us && !script_used_up()) {
      if (kbhit()) getch();
      mouse_read(&b, &x, &y);
    }
  }
  session_poll_reset();
}
BENCHMARK(BM_IdleEventLoopMinute)->Unit(benchmark::kMillisecond);
}  // namespace
