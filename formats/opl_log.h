// Register logs of the FM chip: one write a line, "<sample> <reg> <value>" (the decimal index of
// the sample at which the write takes effect, register and value in hex without 0x), and a last
// line "<sample> end" with the number of samples the log covers. '#' starts a comment; blank
// lines are ignored. Writes with the same sample index apply in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct OplLogEvent {
  uint64_t sample = 0;   // the write takes effect after samples [0, sample) have been rendered
  uint8_t reg = 0;
  uint8_t value = 0;
};

struct OplLog {
  std::vector<OplLogEvent> events;
  uint64_t end_sample = 0;   // samples to render in all
};

// Parses a whole log. On failure *message says which line is wrong and why ("line 7: ...").
bool opl_log_parse(std::string_view text, OplLog* log, std::string* message);

// The lines the log is written with.
std::string opl_log_write_line(uint64_t sample, uint8_t reg, uint8_t value);
std::string opl_log_end_line(uint64_t sample);

// Plays the log on a chip fresh from reset, handing the samples to sink in pieces, in order.
using OplLogSink = void (*)(const int16_t* samples, size_t n, void* context);
void opl_log_render(const OplLog& log, OplLogSink sink, void* context);
