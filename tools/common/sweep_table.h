// A sweep data file read for the command-line tools: the whole file checked by the program's own
// reader, then one row per recorded point with its F-number, its frequencies and the level of
// each recorded curve, raw and in dB.
//
// Points are taken as one F-number apart, as the Graph window draws them (a LIN sweep; the file
// does not say whether it was swept in steps of a factor): point p is F-number start + p for a
// rising range, start - p for a falling one.
#pragma once

#include <string>
#include <vector>

#include "formats/level_scale.h"
#include "formats/sweep_file_format.h"

struct SweepTable {
  std::string path;
  SweepFileData data;
  int block = 2;                 // the chip's block the factor implies (0.5 -> 1, 1 -> 2 ... 32 -> 7)
  int curve_count = 1;           // curves recorded: curve 0, and 1 .. curve_index - 1 after it
};

// Reads and checks path. Returns "" and fills table, or the reason the file is refused
// (unreadable, or what the program's reader finds wrong, or a factor no block gives).
std::string sweep_table_read(const char* path, SweepTable* table);

int sweep_point_fnum(const SweepTable& table, int point);
// The frequency the chip really plays for the tone: its 20-bit phase advances by
// fnum * 2^block * multiple per sample at 49716 samples a second.
double chip_tone_hz(int fnum, int block);
// The frequency the program shows for an F-number at the file's factor.
double shown_tone_hz(const SweepTable& table, int fnum);
int sweep_level(const SweepTable& table, int point, int curve);
// A curve's name, in the Graph window's numbering: curve 0 is SweepGra's (and the first
// SweepMul pass's), the others follow in the file's columns. "curve 0"; "curve0" with between "".
std::string sweep_curve_name(int curve, const char* between = " ");
