// The sweep data file's image: the 12-byte header and the sweep buffer, and the checks a file
// must pass before anything of it is used.
#include "formats/sweep_file_format.h"

#include <cstring>

namespace {

constexpr int16_t file_mark = 0x1A00;
constexpr size_t header_bytes = 12;
constexpr int16_t max_curves = gen_sweep_curves;   // curve counts 0-7
constexpr int16_t min_points = 1;
constexpr int16_t max_points = gen_sweep_points;
// The factor field holds the integer part of the factor; 0.5 has none, so it is written as 0
// and a 0 read back means 0.5. A sweep recorded at "0.5" then shows its frequencies again.
constexpr float half_factor = 0.5f;
// The range is played on the chip, whose F-number has 10 bits; with the factors the program
// writes (0.5 to 32) every frequency of the range fits the 16-bit whole-hertz counts.
constexpr int16_t max_fnum = 1023;
constexpr int16_t written_factors[] = {0, 1, 2, 4, 8, 16, 32};

bool factor_known(int16_t factor) {
  for (int16_t f : written_factors)
    if (f == factor) return true;
  return false;
}

bool fnum_on_chip(int16_t fnum) { return fnum >= 0 && fnum <= max_fnum; }

void put16(uint8_t* at, int16_t v) {
  const auto u = static_cast<uint16_t>(v);
  at[0] = static_cast<uint8_t>(u & 0xFF);
  at[1] = static_cast<uint8_t>(u >> 8);
}

int16_t get16(const uint8_t* at) {
  return static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
}

}  // namespace

void sweep_file_encode(const SweepFileData& data, std::array<uint8_t, sweep_file_bytes>& image) {
  put16(&image[0], file_mark);
  put16(&image[2], data.curve_index);
  put16(&image[4], data.point_count);
  put16(&image[6], static_cast<int16_t>(data.mult_factor));   // truncated: 0.5 gives 0
  put16(&image[8], data.sweep_stop_fnum);
  put16(&image[10], data.sweep_start_fnum);
  std::memcpy(&image[header_bytes], data.sweep_buffer.data(), gen_sweep_bytes);
}

const char* sweep_file_decode(const uint8_t* bytes, size_t n, SweepFileData& data) {
  if (n < 2 || get16(bytes) != file_mark) return "not a sweep data file (no file mark)";
  if (n != sweep_file_bytes) return "not 7012 bytes long";
  const int16_t curves = get16(bytes + 2);
  const int16_t points = get16(bytes + 4);
  if (curves < 0 || curves > max_curves) return "curve count outside 0-7";
  if (points < min_points || points > max_points) return "point count outside 1-1000";
  const int16_t factor = get16(bytes + 6);
  const int16_t stop = get16(bytes + 8), start = get16(bytes + 10);
  if (!factor_known(factor)) return "frequency factor not 0 (0.5), 1, 2, 4, 8, 16 or 32";
  if (!fnum_on_chip(stop) || !fnum_on_chip(start)) return "F-number outside 0-1023";
  data.curve_index = curves;
  data.point_count = points;
  data.mult_factor = factor == 0 ? half_factor : static_cast<float>(factor);
  data.sweep_stop_fnum = stop;
  data.sweep_start_fnum = start;
  std::memcpy(data.sweep_buffer.data(), bytes + header_bytes, gen_sweep_bytes);
  return nullptr;
}
