// Any bytes as the sweep file given to gen2csv or genplot: refused with a message, or taken and
// turned into every cell of the CSV and every point of the plot, with the level axis's grid
// steps and the frequency axis's ticks, all without undefined behaviour.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/common/log_axis.h"
#include "tools/common/sweep_table.h"

namespace {

// libFuzzer may run in several processes side by side: each has a file of its own.
std::string input_path() {
  static const std::string path = "/tmp/sonoprobe-gen-tools-fuzz-" + std::to_string(::getpid()) + ".gen";
  return path;
}

void write_file(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(input_path().c_str(), "wb");
  if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  write_file(data, size);
  SweepTable table;
  const std::string fault = sweep_table_read(input_path().c_str(), &table);
  if (!fault.empty()) return 0;
  if (table.block < 1 || table.block > 7) std::abort();
  std::vector<double> hz;
  char cell[64];
  for (int p = 0; p < table.data.point_count; ++p) {
    const int fnum = sweep_point_fnum(table, p);
    std::snprintf(cell, sizeof cell, "%d,%d,%.3f,%.3f", p, fnum, chip_tone_hz(fnum, table.block),
                  shown_tone_hz(table, fnum));
    for (int c = 0; c < table.curve_count; ++c) {
      const double db = level_db(sweep_level(table, p, c));
      if (!std::isfinite(db) || db > 0.0) std::abort();
      std::snprintf(cell, sizeof cell, ",%.2f", db);
    }
    if (fnum > 0) hz.push_back(chip_tone_hz(fnum, table.block));
  }
  if (hz.empty()) return 0;
  const LogAxis axis = log_axis_around(hz);
  if (!(axis.lo_hz > 0.0) || !(axis.hi_hz > axis.lo_hz)) std::abort();
  for (double h : hz)
    if (axis.fraction(h) < -1e-9 || axis.fraction(h) > 1.0 + 1e-9) std::abort();
  if (log_axis_ticks(axis, 20).size() > 1000) std::abort();
  return 0;
}
