// Feeds arbitrary bytes to the bitmap reader, both straight from memory and as a file read
// through the BMP directory. Whatever the bytes, the reader must either draw and report sane
// extents or refuse and report nothing, and never read outside what it was given (the
// sanitizers watch that).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bgi/graphics.h"
#include "dos/memory.h"
#include "xview/internal.h"

namespace {

std::string directory;

void start() {
  int driver = DETECT, mode = 0;
  initgraph(&driver, &mode, "");
  mem_init(mem_default_budget);
  directory = "/tmp/bitmap_fuzz_" + std::to_string(getpid());
  std::string command = "mkdir -p " + directory;
  if (std::system(command.c_str()) != 0) std::abort();
  setenv("BMP", directory.c_str(), 1);
}

void check(int drawn, int16_t width, int16_t height) {
  if (!drawn && (width != -7 || height != -7)) std::abort();  // a refusal reports nothing
  if (drawn && (width < 0 || width > 663 || height < 0)) std::abort();
}

void from_file(const uint8_t* data, size_t size) {
  const std::string path = directory + "/fuzz.bmp";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  int16_t width = -7, height = -7;
  XvBlock* image = nullptr;
  check(xv_bitmap_draw(10, 20, &width, &height, &image, "fuzz.bmp"), width, height);
  xv_block_free(image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    start();
    started = true;
  }
  int16_t width = -7, height = -7;
  check(xv_bitmap_from_memory(10, 20, data, size, &width, &height), width, height);
  from_file(data, size);
  return 0;
}
