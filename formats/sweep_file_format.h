// Sweep data files (*.gen): the recorded sweep buffer with its counts and range, 7012 bytes, a
// 12-byte header and the 7000-byte buffer, 16-bit fields signed little-endian:
//   0 mark 0x1A00, 2 curve count, 4 point count, 6 frequency factor (integer part; 0 stands
//   for 0.5), 8 stop F-number, 10 start F-number, 12 the sweep buffer.
// The file image is encoded and checked here without touching any program state, so that the
// program and the command-line tools share one reader.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The sweep buffer: point p of curve c at p * gen_sweep_curves + c.
constexpr int gen_sweep_points = 1000;
constexpr int gen_sweep_curves = 7;
constexpr int gen_sweep_bytes = gen_sweep_points * gen_sweep_curves;

constexpr size_t sweep_file_bytes = 12 + gen_sweep_bytes;

// What a sweep data file holds.
struct SweepFileData {
  int16_t curve_index = 0;
  int16_t point_count = 1;
  float mult_factor = 1.0f;
  int16_t sweep_stop_fnum = 577;
  int16_t sweep_start_fnum = 577;
  std::array<uint8_t, gen_sweep_bytes> sweep_buffer{};
};

// Encodes data as the 7012-byte file image.
void sweep_file_encode(const SweepFileData& data, std::array<uint8_t, sweep_file_bytes>& image);
// Checks a whole file image of n bytes and decodes it into data. Returns null when it is a
// sweep data file, else a short message saying what is wrong; data is then untouched. A file
// must have the mark, exactly 7012 bytes, a curve count of 0-7, a point count of 1-1000, one of
// the factors the program writes and start and stop F-numbers the chip takes (0-1023).
const char* sweep_file_decode(const uint8_t* bytes, size_t n, SweepFileData& data);
