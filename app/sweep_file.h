// Sweep data files (*.gen): the recorded sweep buffer with its counts and range, 7012 bytes, a
// 12-byte header and the 7000-byte buffer, 16-bit fields signed little-endian:
//   0 mark 0x1A00, 2 curve count, 4 point count, 6 frequency factor (integer part; 0 stands
//   for 0.5), 8 stop F-number, 10 start F-number, 12 the sweep buffer.
// The file image is encoded and checked in sweep_file_format.cpp without touching any program state, so that the
// program and the command-line tools share one reader.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "app/generator.h"

struct View;
struct DosFile;

constexpr size_t sweep_file_bytes = 12 + gen_sweep_bytes;
constexpr int file_name_size = 20;
constexpr int gen_names_max = 20;
constexpr int gen_name_size = 13;   // 12 characters and the terminator
// A typed name may have 15 characters, so that ".gen" or ".pcx" still fits file_name_buf; a
// longer one is refused, never cut (a cut name could replace another file).
constexpr size_t typed_name_max = file_name_size - 5;

// What a sweep data file holds.
struct SweepFileData {
  int16_t curve_index = 0;
  int16_t point_count = 1;
  float mult_factor = 1.0f;
  int16_t sweep_stop_fnum = 577;
  int16_t sweep_start_fnum = 577;
  std::array<uint8_t, gen_sweep_bytes> sweep_buffer{};
};

struct SweepFileState {
  char file_name_buf[file_name_size] = "";   // file being saved, loaded or exported
  char gen_names[gen_names_max][gen_name_size] = {};   // sweep data files found for the list
  View* gen_list = nullptr;                  // the list View built for one load
};

extern SweepFileState files;

// Encodes data as the 7012-byte file image.
void sweep_file_encode(const SweepFileData& data, std::array<uint8_t, sweep_file_bytes>& image);
// Checks a whole file image of n bytes and decodes it into data. Returns null when it is a
// sweep data file, else a short message saying what is wrong; data is then untouched. A file
// must have the mark, exactly 7012 bytes, a curve count of 0-7, a point count of 1-1000, one of
// the factors the program writes and start and stop F-numbers the chip takes (0-1023).
const char* sweep_file_decode(const uint8_t* bytes, size_t n, SweepFileData& data);

SweepFileData sweep_file_current();        // what a save writes now
int save_sweep_file();
int load_sweep_file();
// Reads the file name whole and, when it is a sweep data file, puts its data into the program
// state. Returns null then; else what is wrong, and nothing has changed. No alert.
const char* sweep_file_read(const char* name);
int build_gen_list();
void choose_sweep_file(View* view = nullptr);
void on_gen_chosen(View* list);
void on_save_name(View* field);
void show_illegal_filename();

// Shared with the picture export.
// file_name_buf = text, when it has at most typed_name_max characters: returns 1; else 0 and
// nothing changes.
int take_file_name(const char* text);
// The alert: the text in alert_window with two beeps of the tone channel, shown for 2.3 s; the
// channel gets back the tone's F-number and block and is left keyed off.
void show_file_alert(const char* text);
// Writes file_name_buf + extension: write_body (0, or -1 on an error) fills a temporary file in
// the same directory, which takes the name once every write and the close went through.
// Returns 1; or, after the alert, 0 with no file left behind and an existing file of that name
// untouched.
int write_named_file(const char* extension, int (*write_body)(DosFile* file));
void sweep_file_reset();                  // start values (tests)
