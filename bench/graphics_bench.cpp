// Speed of the graphics surface's busiest operations: full-screen fills (the desktop and
// window backgrounds), many lines (sweep plots), 640 x 60 saved strips, and text.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bgi/graphics.h"
#include "bgi/surface.h"

namespace {

void start() {
  gfx_reset();
  int driver = DETECT, mode = 0;
  initgraph(&driver, &mode, "");
}

// What a full-screen solid fill is measured against: one memset of the screen's bytes.
void BM_MemsetScreen(benchmark::State& state) {
  std::vector<uint8_t> bytes(gfx_width * gfx_height);
  int colour = 0;
  for (auto _ : state) {
    std::memset(bytes.data(), ++colour & 15, bytes.size());
    benchmark::DoNotOptimize(bytes.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemsetScreen);

void BM_BarFullScreenSolid(benchmark::State& state) {
  start();
  int colour = 0;
  for (auto _ : state) {
    setfillstyle(SOLID_FILL, ++colour & 15);
    bar(0, 0, 639, 479);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BarFullScreenSolid);

void BM_BarFullScreenCrossHatch(benchmark::State& state) {
  start();
  int colour = 0;
  for (auto _ : state) {
    setfillstyle(XHATCH_FILL, ++colour & 15);
    bar(0, 0, 639, 479);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BarFullScreenCrossHatch);

void BM_TenThousandLines(benchmark::State& state) {
  start();
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      setcolor(i & 15);
      line((i * 37) % 640, (i * 11) % 480, (i * 53) % 640, (i * 29) % 480);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TenThousandLines)->Unit(benchmark::kMillisecond);

void BM_TenThousandClippedLines(benchmark::State& state) {
  start();
  setviewport(100, 100, 539, 379, 1);
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) line(-100000 + i, -5000, 100000 - i, 5000 + i);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TenThousandClippedLines)->Unit(benchmark::kMillisecond);

void BM_GetimageStrip640x60(benchmark::State& state) {
  start();
  std::vector<uint8_t> block(imagesize(0, 0, 639, 59));
  for (auto _ : state) {
    getimage(0, 100, 639, 159, block.data());
    benchmark::DoNotOptimize(block.data());
  }
}
BENCHMARK(BM_GetimageStrip640x60);

void BM_PutimageStrip640x60(benchmark::State& state) {
  start();
  std::vector<uint8_t> block(imagesize(0, 0, 639, 59));
  getimage(0, 100, 639, 159, block.data());
  for (auto _ : state) {
    putimage(0, 200, block.data(), COPY_PUT);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PutimageStrip640x60);

void BM_ThousandTexts(benchmark::State& state) {
  start();
  settextstyle(static_cast<int>(state.range(0)), HORIZ_DIR, state.range(0) == SMALL_FONT ? 4 : 1);
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) outtextxy((i * 13) % 560, (i * 7) % 470, "Level 128");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ThousandTexts)->Arg(DEFAULT_FONT)->Arg(SMALL_FONT)->Unit(benchmark::kMillisecond);

}  // namespace
