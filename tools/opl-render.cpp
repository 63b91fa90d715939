// opl-render: plays an FM chip register log with the program's own chip model and writes what
// the chip's output carried, mono 16-bit at the chip's rate, unscaled.
//   opl-render in.log out.wav
// Exit status 0 when written, 2 for a usage error or a log that cannot be read or is malformed
// (the message names the line), 1 when the output cannot be written.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "chip/opl2.h"
#include "formats/opl_log.h"
#include "formats/wav.h"

namespace {

constexpr uint64_t max_wav_samples = (0xFFFFFFFFull - 44) / 2;

void write_samples(const int16_t* samples, size_t n, void* context) {
  static_cast<WavWriter*>(context)->write(samples, n);
}

bool read_text(const char* path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: opl-render in.log out.wav\n"
                         "  in.log: one register write a line, '<sample> <reg> <value>' (sample in decimal,\n"
                         "  register and value in hex), ending with '<sample> end'\n");
    return 2;
  }
  std::string text, message;
  if (!read_text(argv[1], &text)) {
    std::fprintf(stderr, "opl-render: cannot read %s\n", argv[1]);
    return 2;
  }
  OplLog log;
  if (!opl_log_parse(text, &log, &message)) {
    std::fprintf(stderr, "opl-render: %s: %s\n", argv[1], message.c_str());
    return 2;
  }
  if (log.end_sample > max_wav_samples) {
    std::fprintf(stderr, "opl-render: %s: %llu samples do not fit in a WAV file\n", argv[1],
                 static_cast<unsigned long long>(log.end_sample));
    return 2;
  }
  WavWriter wav;
  if (!wav.open(argv[2], opl2_sample_rate_hz, 1, &message)) {
    std::fprintf(stderr, "opl-render: %s\n", message.c_str());
    return 1;
  }
  opl_log_render(log, write_samples, &wav);
  if (!wav.close(&message)) {
    std::fprintf(stderr, "opl-render: %s\n", message.c_str());
    return 1;
  }
  return 0;
}
