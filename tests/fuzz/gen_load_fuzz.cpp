// Any bytes in a .gen file given to the loader: refused with the program state untouched, or
// taken whole, with counts that fit the sweep buffer, the same bytes when saved again, and a
// range whose every frequency converts without overflow.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "analysis/measure.h"
#include "analysis/sweep_file.h"
#include "generator/generator.h"

namespace {

// The loader reads from the current directory; each run goes into a directory of its own and
// back out again, since libFuzzer reads its corpus by relative paths between runs.
struct ScratchDirectory {
  int home = -1;
  ScratchDirectory() {
    static char dir[] = "/tmp/sonoprobe-gen-fuzz-XXXXXX";
    static bool made = ::mkdtemp(dir) != nullptr;
    home = ::open(".", O_RDONLY | O_DIRECTORY);
    if (!made || home < 0 || ::chdir(dir) != 0) std::abort();
  }
  ~ScratchDirectory() {
    if (::fchdir(home) != 0) std::abort();
    ::close(home);
  }
};

void write_file(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen("fuzz.gen", "wb");
  if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
}

// A state unlike any file's, so that a partial load would show.
void fill_state() {
  gen_reset();
  sweep.curve_index = 3;
  sweep.point_count = 77;
  gen.mult_factor = 8.0f;
  sweep.sweep_stop_fnum = 321;
  sweep.sweep_start_fnum = 123;
  sweep.sweep_buffer.fill(0xA5);
}

bool state_untouched() {
  for (uint8_t b : sweep.sweep_buffer)
    if (b != 0xA5) return false;
  return sweep.curve_index == 3 && sweep.point_count == 77 && gen.mult_factor == 8.0f &&
         sweep.sweep_stop_fnum == 321 && sweep.sweep_start_fnum == 123;
}

// What a sweep after the load does with the range: every F-number from start to stop, in
// LIN steps and in 5 % log steps, turned into hertz shown and whole hertz for the level
// measurement, whose sample count it picks. A loaded range may not make any of these
// conversions overflow.
void use_the_range() {
  const int lo = std::min(sweep.sweep_start_fnum, sweep.sweep_stop_fnum);
  const int hi = std::max(sweep.sweep_start_fnum, sweep.sweep_stop_fnum);
  for (int f = lo; f <= hi; ++f) {
    const int16_t fnum = static_cast<int16_t>(f);
    if (gen_whole_hz(fnum, gen.mult_factor) < 0) std::abort();
    measure_sample_count(gen_whole_hz(fnum, gen.mult_factor));
    if (!(gen_display_hz(fnum, gen.mult_factor) >= 0.0f)) std::abort();
  }
  for (double pos = hi; pos > lo && pos >= 1.0; pos /= 1.05)
    if (gen_exact_hz(pos, gen.mult_factor) < 0.0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScratchDirectory scratch;
  write_file(data, size);
  fill_state();
  if (sweep_file_read("fuzz.gen") != nullptr) {
    if (!state_untouched()) std::abort();
    return 0;
  }
  if (size != sweep_file_bytes) std::abort();
  if (sweep.curve_index < 0 || sweep.curve_index > 7) std::abort();
  if (sweep.point_count < 1 || sweep.point_count > 1000) std::abort();
  std::array<uint8_t, sweep_file_bytes> image{};
  sweep_file_encode(sweep_file_current(), image);
  if (std::memcmp(image.data(), data, size) != 0) std::abort();
  use_the_range();
  return 0;
}
