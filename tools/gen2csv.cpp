// gen2csv: a sweep data file (*.gen) as CSV, one row per recorded point.
//   gen2csv FILE.gen [-o OUT.csv]      (after "--" an argument is a file name, "-x.gen" too)
// Columns: point, fnum, chip_hz (what the chip plays), shown_hz (what the program shows, 0.5 %
// high), then for each recorded curve its level 0-255 and that level in dB of full scale.
// Exit status 0 when written; 2 for a usage error or a file that is refused (the message names
// the file and what is wrong, and nothing is written); 1 when the output cannot be written.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/common/sweep_table.h"
#include "tools/common/tool_output.h"

namespace {

constexpr const char* usage =
    "usage: gen2csv FILE.gen [-o OUT.csv]\n"
    "  writes one CSV row per recorded point: point, fnum, chip_hz, shown_hz and, for each\n"
    "  curve, its level (0-255) and dB of full scale (20 log10((level - 128) / 127), at least -48)\n"
    "  --  every argument after it is a file name, one that starts with - too\n";

std::string header_row(const SweepTable& table) {
  std::string row = "point,fnum,chip_hz,shown_hz";
  for (int c = 0; c < table.curve_count; ++c) {
    const std::string name = sweep_curve_name(c, "");
    row += "," + name + "_level," + name + "_db";
  }
  return row + "\n";
}

std::string point_row(const SweepTable& table, int point) {
  const int fnum = sweep_point_fnum(table, point);
  char cell[64];
  std::snprintf(cell, sizeof cell, "%d,%d,%.3f,%.3f", point, fnum, chip_tone_hz(fnum, table.block),
                shown_tone_hz(table, fnum));
  std::string row = cell;
  for (int c = 0; c < table.curve_count; ++c) {
    const int level = sweep_level(table, point, c);
    std::snprintf(cell, sizeof cell, ",%d,%.2f", level, level_db(level));
    row += cell;
  }
  return row + "\n";
}

std::string csv_of(const SweepTable& table) {
  std::string csv = header_row(table);
  for (int p = 0; p < table.data.point_count; ++p) csv += point_row(table, p);
  return csv;
}

}  // namespace

int main(int argc, char** argv) {
  const char* input = nullptr;
  const char* output = nullptr;
  bool options_end = false;   // after "--" every argument is a file name, "-x.gen" too
  for (int i = 1; i < argc; ++i) {
    const bool option = !options_end && argv[i][0] == '-';
    if (option && std::strcmp(argv[i], "--") == 0) options_end = true;
    else if (option && std::strcmp(argv[i], "--help") == 0) return std::fputs(usage, stdout), 0;
    else if (option && std::strcmp(argv[i], "-o") == 0 && i + 1 < argc && !output) output = argv[++i];
    else if (!option && !input) input = argv[i];
    else return std::fputs(usage, stderr), 2;
  }
  if (!input) return std::fputs(usage, stderr), 2;
  SweepTable table;
  const std::string fault = sweep_table_read(input, &table);
  if (!fault.empty()) {
    std::fprintf(stderr, "gen2csv: %s: %s\n", input, fault.c_str());
    return 2;
  }
  std::string message;
  if (!tool_write_output(output, csv_of(table), &message)) {
    std::fprintf(stderr, "gen2csv: %s\n", message.c_str());
    return 1;
  }
  return 0;
}
