// Any text given to the register log parser, and short logs played through the chip.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/opl_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OplLog log;
  std::string message;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (opl_log_parse(text, &log, &message) && log.end_sample <= 100000) {
    opl_log_render(log, [](const int16_t*, size_t, void*) {}, nullptr);
  }
  return 0;
}
