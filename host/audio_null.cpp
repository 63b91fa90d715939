#include "host/audio_null.h"

namespace {
bool always() { return true; }
bool refuse(const std::string&, std::string* message) {
  if (message) *message = "this program was built without sound";
  return false;
}
void nothing() {}
bool silence(uint64_t, int16_t* sample) {
  *sample = 0;
  return true;
}
bool no_watch(uint64_t) { return false; }
bool no_onset(uint64_t*) { return false; }
uint32_t no_latency() { return 0; }
std::vector<std::string> none() { return {}; }
std::string no_name() { return ""; }
}  // namespace

const AudioBackend audio_null = {
    .name = "null",
    .available = always,
    .open_output = refuse,
    .open_capture = refuse,
    .close = nothing,
    .capture_at = silence,
    .capture_watch_onset = no_watch,
    .capture_onset_us = no_onset,
    .output_latency_us = no_latency,
    .output_devices = none,
    .capture_devices = none,
    .poll = nothing,
    .output_name = no_name,
    .capture_name = no_name,
};
