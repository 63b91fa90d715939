// e2e-probe: checks what a scripted run of the program left behind.
//
//   e2e-probe shot FILE.png < checks     every check line must hold; exit 1 names the others
//   e2e-probe tone FILE.wav FROM_MS TO_MS prints "<frequency Hz> <level dBFS>" of that stretch
//   e2e-probe gaps FILE.wav              prints "<breaks> <tone ms>": the stretch from the first
//                                        to the last sample above a tenth of the peak is the
//                                        tone; a break is 0.3 ms or more in it where the sound
//                                        stands still (silence, or a sample held); each
//                                        break is named on stderr, "break at <ms> ms" from
//                                        the file's start
//
// Check lines (colours are palette indices 0-15 of the standard palette; '#' starts a comment):
//   at X Y C                        the pixel at (X, Y) has colour C
//   box C X0 Y0 X1 Y1 = L T R B     the pixels of colour C inside the region span L..R, T..B
//   box C X0 Y0 X1 Y1 = none        no pixel of colour C inside the region
//   only X0 Y0 X1 Y1 C [C ...]      the region holds these colours and no other
//   has X0 Y0 X1 Y1 C               at least one pixel of colour C inside the region
//   readout X0 Y0 X1 Y1 C SIZE TEXT the region (a readout's viewport) shows TEXT in seven-segment
//                                   digits of colour C at SIZE, read off the screen, and
//                                   nothing else in that colour
// Regions include both corners.
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bgi/graphics.h"
#include "bgi/surface.h"
#include "formats/wav.h"

namespace {

struct Shot {
  int width = 0, height = 0;
  std::vector<int> index;   // palette index per pixel, -1 for a colour not in the palette
  int at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return -2;
    return index[static_cast<size_t>(y * width + x)];
  }
};

int palette_index(uint32_t rgb) {
  for (int i = 0; i < 16; ++i) {
    if (gfx_display_rgb(i) == rgb) return i;
  }
  return -1;
}

bool read_png(const char* path, Shot* shot) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
  shot->width = static_cast<int>(image.width);
  shot->height = static_cast<int>(image.height);
  shot->index.resize(static_cast<size_t>(shot->width * shot->height));
  for (size_t i = 0; i < shot->index.size(); ++i) {
    const uint32_t c =
        (uint32_t{rgb[i * 3]} << 16) | (uint32_t{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
    shot->index[i] = palette_index(c);
  }
  return true;
}

struct Region { int x0, y0, x1, y1; };

std::string box_text(const Shot& s, int colour, Region r) {
  int l = 1 << 30, t = 1 << 30, rr = -1, b = -1;
  for (int y = r.y0; y <= r.y1; ++y) {
    for (int x = r.x0; x <= r.x1; ++x) {
      if (s.at(x, y) != colour) continue;
      l = std::min(l, x), t = std::min(t, y), rr = std::max(rr, x), b = std::max(b, y);
    }
  }
  if (rr < 0) return "none";
  return std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(rr) + " " +
         std::to_string(b);
}

std::vector<int> colours_in(const Shot& s, Region r) {
  std::array<bool, 18> seen{};
  for (int y = r.y0; y <= r.y1; ++y) {
    for (int x = r.x0; x <= r.x1; ++x) seen[static_cast<size_t>(s.at(x, y) + 2)] = true;
  }
  std::vector<int> out;
  for (int i = 0; i < 18; ++i) {
    if (seen[static_cast<size_t>(i)]) out.push_back(i - 2);
  }
  return out;
}

std::string join(const std::vector<int>& v) {
  std::string out;
  for (int c : v) out += (out.empty() ? "" : " ") + std::to_string(c);
  return out;
}

// ---- Reading a seven-segment readout ------------------------------------------------------
// The readout's documented glyph cell at pen position (x, y), size c: segments a (top), b and c
// (right, upper and lower), d (bottom), e and f (left, lower and upper), g (middle) and the
// decimal point dp, each a line; a digit is 14c wide and 24c high in a cell 30c wide, the
// point's cell is 5c. The first number's first pass puts the pen at x 11, y 10c + 1, and each
// of the c + 1 passes draws one pixel right of and below the one before. Read here from the
// screen alone: each segment is lit when its middle, in all c + 1 passes, is in the colour.
struct SegmentMiddle {
  char name;
  int x2, y2;   // the middle, in half units of c from the pen position
};
constexpr SegmentMiddle segment_middles[] = {
    {'a', 15, 0}, {'b', 28, 12}, {'c', 28, 36}, {'d', 15, 48}, {'e', 0, 36}, {'f', 0, 12}, {'g', 15, 24}};

// The digits by their lit segments, as seven-segment displays show them.
constexpr struct { const char* lit; char digit; } digit_faces[] = {
    {"abcdef", '0'}, {"bc", '1'}, {"abdeg", '2'}, {"abcdg", '3'}, {"bcfg", '4'},
    {"acdfg", '5'}, {"acdefg", '6'}, {"abc", '7'}, {"abcdefg", '8'}, {"abcdfg", '9'}};

// Whether the stroke through (x, y) is in the colour in every pass.
bool stroke_lit(const Shot& s, int x, int y, int c, int colour) {
  for (int pass = 0; pass <= c; ++pass)
    if (s.at(x + pass, y + pass) != colour) return false;
  return true;
}

// The character in the cell at pen position (x, y): a digit, '.', or ' ' for an empty cell
// ('?' for lit segments that make no digit). The point, 2c long, is told from a bottom
// segment, which runs on from x + c to x + 14c; the digit after a point starts 5c on, so its
// segments lie across this cell's middles and the point is looked for first.
char read_cell(const Shot& s, int x, int y, int c, int colour) {
  if (stroke_lit(s, x + c, y + 24 * c, c, colour) && !stroke_lit(s, x + 3 * c, y + 24 * c, c, colour))
    return '.';
  std::string lit;
  for (const SegmentMiddle& m : segment_middles)
    if (stroke_lit(s, x + m.x2 * c / 2, y + m.y2 * c / 2, c, colour)) lit += m.name;
  if (lit.empty()) return ' ';
  for (const auto& face : digit_faces)
    if (lit == face.lit) return face.digit;
  return '?';
}

// Reads the number in the region (a readout's viewport) and checks that no pixel of the colour
// lies right of its last cell.
std::string check_readout(const Shot& s, Region r, int colour, int size, const std::string& want) {
  const int c = size;
  const int y = r.y0 + 10 * c + 1;
  int x = r.x0 + 11;
  std::string text;
  while (x + 14 * c + c <= r.x1) {
    const char ch = read_cell(s, x, y, c, colour);
    if (ch == ' ' && text.find_first_not_of(' ') != std::string::npos) break;
    text += ch;
    x += ch == '.' ? 5 * c : 30 * c;
  }
  if (text != want) return "shows \"" + text + "\"";
  for (int yy = r.y0; yy <= r.y1; ++yy)
    for (int xx = x; xx <= r.x1; ++xx)
      if (s.at(xx, yy) == colour) return "colour " + std::to_string(colour) + " at " + std::to_string(xx) + ", " +
                                         std::to_string(yy) + " beyond \"" + text + "\"";
  return "";
}

// One check line; returns an empty string when it holds, otherwise what was found.
std::string check_line(const Shot& s, const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  Region r{};
  if (word == "at") {
    int x, y, c;
    if (!(in >> x >> y >> c)) return "malformed";
    return s.at(x, y) == c ? "" : "got " + std::to_string(s.at(x, y));
  }
  if (word == "box") {
    int c;
    std::string eq;
    if (!(in >> c >> r.x0 >> r.y0 >> r.x1 >> r.y1 >> eq) || eq != "=") return "malformed";
    std::string want, part;
    while (in >> part) want += (want.empty() ? "" : " ") + part;
    const std::string got = box_text(s, c, r);
    return got == want ? "" : "got " + got;
  }
  if (word == "only" || word == "has") {
    if (!(in >> r.x0 >> r.y0 >> r.x1 >> r.y1)) return "malformed";
    std::vector<int> want;
    for (int c; in >> c;) want.push_back(c);
    const std::vector<int> got = colours_in(s, r);
    if (word == "has") {
      const bool ok = !want.empty() && std::find(got.begin(), got.end(), want[0]) != got.end();
      return ok ? "" : "got colours " + join(got);
    }
    std::sort(want.begin(), want.end());
    return got == want ? "" : "got colours " + join(got);
  }
  if (word == "readout") {
    int c, size;
    std::string text;
    if (!(in >> r.x0 >> r.y0 >> r.x1 >> r.y1 >> c >> size >> text)) return "malformed";
    return check_readout(s, r, c, size, text);
  }
  return "unknown check '" + word + "'";
}

int check_shot(const char* path) {
  Shot shot;
  if (!read_png(path, &shot)) {
    std::fprintf(stderr, "e2e-probe: cannot read %s\n", path);
    return 2;
  }
  int failures = 0, number = 0;
  for (std::string line; std::getline(std::cin, line);) {
    ++number;
    line = line.substr(0, line.find('#'));
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    const std::string result = check_line(shot, line);
    if (result.empty()) continue;
    ++failures;
    std::fprintf(stderr, "%s: check %d '%s': %s\n", path, number, line.c_str(), result.c_str());
  }
  return failures == 0 ? 0 : 1;
}

// Frequency from the rising zero crossings (interpolated between samples) and the RMS level.
int measure_tone(const char* path, double from_ms, double to_ms) {
  WavSound sound;
  std::string message;
  if (!wav_read(path, WavChannelUse::first, &sound, &message)) {
    std::fprintf(stderr, "e2e-probe: %s\n", message.c_str());
    return 2;
  }
  const auto first = static_cast<size_t>(from_ms * sound.rate_hz / 1000.0);
  const auto last =
      std::min(sound.samples.size(), static_cast<size_t>(to_ms * sound.rate_hz / 1000.0));
  double sum_sq = 0.0, first_cross = -1.0, last_cross = -1.0;
  int crossings = 0;
  for (size_t i = first; i < last; ++i) {
    const double v = sound.samples[i];
    sum_sq += v * v;
    if (i > first && sound.samples[i - 1] < 0.0f && v >= 0.0) {
      const double prev = sound.samples[i - 1];
      const double at = static_cast<double>(i - 1) + (-prev) / (v - prev);
      if (first_cross < 0) first_cross = at;
      last_cross = at;
      ++crossings;
    }
  }
  const size_t n = last > first ? last - first : 0;
  const double rms = n ? std::sqrt(sum_sq / static_cast<double>(n)) : 0.0;
  const double hz =
      crossings > 1 ? (crossings - 1) * sound.rate_hz / (last_cross - first_cross) : 0.0;
  const double db = rms > 0.0 ? 20.0 * std::log10(rms) : -999.0;
  std::printf("%.2f %.2f\n", hz, db);
  return 0;
}

int count_gaps(const char* path) {
  WavSound sound;
  std::string message;
  if (!wav_read(path, WavChannelUse::first, &sound, &message)) {
    std::fprintf(stderr, "e2e-probe: %s\n", message.c_str());
    return 2;
  }
  const std::vector<float>& v = sound.samples;
  float peak = 0;
  for (float x : v) peak = std::max(peak, std::fabs(x));
  size_t first = 0, last = v.size();
  while (first < last && std::fabs(v[first]) < peak / 10) ++first;
  while (last > first && std::fabs(v[last - 1]) < peak / 10) --last;
  // A tone's samples stand still for a sample or two at its peaks, never for 0.3 ms.
  const float still = 2.0f / 32768;
  const auto shortest = static_cast<size_t>(0.0003 * sound.rate_hz);
  int breaks = 0;
  size_t run = 0;
  for (size_t i = first + 1; i < last; ++i) {
    run = std::fabs(v[i] - v[i - 1]) <= still ? run + 1 : 0;
    if (run != shortest) continue;
    ++breaks;
    std::fprintf(stderr, "break at %.1f ms\n", (i - shortest) * 1000.0 / sound.rate_hz);
  }
  std::printf("%d %.0f\n", breaks, (last - first) * 1000.0 / sound.rate_hz);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  gfx_reset();   // the standard palette the screenshots are taken in
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "shot" && argc == 3) return check_shot(argv[2]);
  if (what == "gaps" && argc == 3) return count_gaps(argv[2]);
  if (what == "tone" && argc == 5) {
    return measure_tone(argv[2], std::atof(argv[3]), std::atof(argv[4]));
  }
  std::fprintf(stderr, "usage: e2e-probe shot FILE.png < checks\n"
                       "       e2e-probe tone FILE.wav FROM_MS TO_MS\n"
                       "       e2e-probe gaps FILE.wav\n");
  return 2;
}
