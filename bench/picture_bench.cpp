// Speed of the picture export: 610 x 311 getpixel calls and the run-length coding into a file,
// on a screen of short runs (the worst case for the coder) and on a plain one.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "analysis/picture.h"
#include "analysis/sweep_file.h"
#include "bgi/graphics.h"
#include "bgi/surface.h"

namespace {

void start(bool busy) {
  gfx_reset();
  int driver = DETECT, mode = 0;
  initgraph(&driver, &mode, "");
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) putpixel(x, y, busy ? (x * 7 + y) % 16 : 15);
}

void export_loop(benchmark::State& state, bool busy) {
  const auto home = std::filesystem::current_path();
  char dir[] = "/tmp/sonoprobe-picture-bench-XXXXXX";
  if (::mkdtemp(dir) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  std::filesystem::current_path(dir);
  start(busy);
  take_file_name("bench");
  for (auto _ : state) benchmark::DoNotOptimize(export_pcx());
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size("bench.pcx"));
  std::filesystem::current_path(home);
  std::filesystem::remove_all(dir);
}

void BM_ExportPcxBusyScreen(benchmark::State& state) { export_loop(state, true); }
BENCHMARK(BM_ExportPcxBusyScreen)->Unit(benchmark::kMillisecond);

void BM_ExportPcxPlainScreen(benchmark::State& state) { export_loop(state, false); }
BENCHMARK(BM_ExportPcxPlainScreen)->Unit(benchmark::kMillisecond);

}  // namespace
