#include "tools/common/sweep_table.h"

#include <cmath>

#include "formats/file_read.h"
#include "chip/opl2.h"
#include "formats/frequency.h"

namespace {

// The tone voice sets both operators' frequency multiple to 4 (characteristic byte 0x24, set by
// tone_init); its low four bits index the chip's multiple table, where entry 4 is 4.
constexpr int tone_multiple = 4;
constexpr int phase_bits = 20;
constexpr int block_min = 1;
constexpr int block_max = 7;
constexpr int block_of_factor_1 = 2;   // the multiplier's factor is 2^(block - 2)

// The block whose factor is mult_factor.
int block_of_factor(float mult_factor) {
  for (int block = block_min; block <= block_max; ++block)
    if (std::ldexp(1.0, block - block_of_factor_1) == mult_factor) return block;
  return 0;
}

// As the program's loader reads: at most one byte more than a sweep file holds, so that a
// longer file shows as too long, from a regular file or a device that gives its bytes at once.
// A directory, a FIFO or /dev/zero is refused without waiting or filling the memory. The
// message leaves out the path, which the tools put in front of it.
std::string read_sweep_bytes(const char* path, std::vector<uint8_t>* bytes) {
  std::string message;
  if (read_regular_file(path, sweep_file_bytes + 1, bytes, &message)) return "";
  const std::string prefix = std::string(path) + ": ";
  return message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
}

}  // namespace

std::string sweep_table_read(const char* path, SweepTable* table) {
  std::vector<uint8_t> bytes;
  if (const std::string fault = read_sweep_bytes(path, &bytes); !fault.empty()) return fault;
  SweepFileData data;
  if (const char* fault = sweep_file_decode(bytes.data(), bytes.size(), data)) return fault;
  table->path = path;
  table->data = data;
  table->block = block_of_factor(data.mult_factor);   // the reader took only the factors of blocks 1-7
  table->curve_count = data.curve_index > 1 ? data.curve_index : 1;
  return "";
}

int sweep_point_fnum(const SweepTable& table, int point) {
  const SweepFileData& d = table.data;
  return d.sweep_start_fnum > d.sweep_stop_fnum ? d.sweep_start_fnum - point
                                                : d.sweep_start_fnum + point;
}

double chip_tone_hz(int fnum, int block) {
  return std::ldexp(static_cast<double>(fnum) * opl2_sample_rate_hz * tone_multiple,
                    block - phase_bits);
}

double shown_tone_hz(const SweepTable& table, int fnum) {
  return gen_exact_hz(fnum, table.data.mult_factor);
}

int sweep_level(const SweepTable& table, int point, int curve) {
  return table.data.sweep_buffer[static_cast<size_t>(point * gen_sweep_curves + curve)];
}

std::string sweep_curve_name(int curve, const char* between) {
  return "curve" + std::string(between) + std::to_string(curve);
}
