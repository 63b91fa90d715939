// Sweep data files (*.gen): saving, loading and the list of files to load. The file's image and
// its checks are formats/sweep_file_format.h, which the command-line tools share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "generator/generator.h"
#include "formats/sweep_file_format.h"

struct View;
struct DosFile;

constexpr int file_name_size = 20;
constexpr int gen_names_max = 20;
constexpr int gen_name_size = 13;   // 12 characters and the terminator
// A typed name may have 15 characters, so that ".gen" or ".pcx" still fits file_name_buf; a
// longer one is refused, never cut (a cut name could replace another file).
constexpr size_t typed_name_max = file_name_size - 5;

struct SweepFileState {
  char file_name_buf[file_name_size] = "";   // file being saved, loaded or exported
  char gen_names[gen_names_max][gen_name_size] = {};   // sweep data files found for the list
  View* gen_list = nullptr;                  // the list View built for one load
};

extern SweepFileState files;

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
