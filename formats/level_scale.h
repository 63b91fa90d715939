// The level scale of a reading: what a level of the 8-bit direct conversion means in dB. The
// one home of the formula that gen2csv's columns, genplot's axis and the printed page use.
#pragma once

// A level of 128 reads a silent input, 255 the converter's full scale; every level in between
// stands for the peak (level - 128) / 127 of full scale.
constexpr int level_silent = 128;
constexpr double level_full_scale = 127.0;
// The 8-bit reading resolves nothing below one step, 20 log10(1/127) = -42.1 dB; silence and
// anything below it are shown at this floor.
constexpr double level_db_floor = -48.0;

// 20 log10((level - 128) / 127), dB of full scale, never below level_db_floor.
double level_db(int level);
