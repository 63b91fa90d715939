// Any bytes given to the WAV reader: refused or read, never a read past the end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> exact(data, data + size);   // exactly the size, for the sanitizer
  WavSound sound;
  std::string message;
  wav_parse(exact.data(), exact.size(), size % 2 ? WavChannelUse::first : WavChannelUse::mix, &sound, &message);
  return 0;
}
