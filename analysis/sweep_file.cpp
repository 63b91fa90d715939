// Sweep data files: saving the sweep buffer under a typed name, listing the *.gen files of the
// current directory and loading the one picked, and the alert that reports a bad name or file.
//
// A save never leaves a half-written file under the user's name: the image goes to a
// temporary file in the same directory, which takes the name only when every byte and the
// close went through. A load reads the whole file and checks it before anything changes.
#include "analysis/sweep_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "analysis/graph.h"
#include "analysis/sweep.h"
#include "generator/panel.h"
#include "generator/tone.h"
#include "runtime/delay.h"
#include "dos/dosfile.h"
#include "dos/memory.h"
#include "drivers/fm.h"
#include "xview/xview.h"

SweepFileState files;

namespace {

constexpr const char* gen_extension = ".gen";
constexpr const char* gen_pattern = "*.gen";
constexpr const char* gen_list_title = " gen  files ";

constexpr const char* illegal_filename_text = " illegal filename!\r\n\r\n";
constexpr const char* write_failed_text = " could not write!\r\n disk full?\r\n";
constexpr const char* not_sweep_file_text = " not a sweep file!\r\n\r\n";
constexpr const char* locked_factor_text = "MULTIPLIER LOCKED:\r\nTHE BLOCK STAYS, THE\r\nFILE'S FACTOR SHOWS\r\n";

// The alert's two beeps: F-number 1500 (the register keeps its low 10 bits, 476) in block 5.
constexpr int16_t alert_fnum = 1500;
constexpr int16_t alert_block = 5;
constexpr unsigned alert_beep_ms = 200;
constexpr unsigned alert_hold_ms = 1500;

constexpr const char* cannot_open = "cannot be opened";

}  // namespace

SweepFileData sweep_file_current() {
  SweepFileData data;
  data.curve_index = sweep.curve_index;
  data.point_count = sweep.point_count;
  data.mult_factor = gen.mult_factor;
  data.sweep_stop_fnum = sweep.sweep_stop_fnum;
  data.sweep_start_fnum = sweep.sweep_start_fnum;
  data.sweep_buffer = sweep.sweep_buffer;
  return data;
}

namespace {

// The data of a file; its factor is the factor of the frequencies shown (take_file_factor
// then gives the tone the same).
void take_data(const SweepFileData& data) {
  sweep.curve_index = data.curve_index;
  sweep.point_count = data.point_count;
  gen.mult_factor = data.mult_factor;
  sweep.sweep_stop_fnum = data.sweep_stop_fnum;
  sweep.sweep_start_fnum = data.sweep_start_fnum;
  sweep.sweep_buffer = data.sweep_buffer;
}

// The temporary file of this process: a DOS name ("SP" and the process id in hexadecimal, with
// the extension DOS programs used for scratch files), so two programs in one directory never
// share one, and no *.gen or *.pcx listing shows it.
const char* temp_name() {
  static char name[13];
  std::snprintf(name, sizeof name, "sp%06x.$$$", static_cast<unsigned>(::getpid()) & 0xFFFFFFu);
  return name;
}

// Closes the temporary file; when everything was written it takes the name and 1 is
// returned, otherwise it goes and 0 is returned.
int finish_write(DosFile* file, bool written, const char* name) {
  const bool closed = dos_fclose(file) == 0;
  if (written && closed && dos_replace(temp_name(), name) == 0) return 1;
  dos_remove(temp_name());
  return 0;
}

}  // namespace

// ---- Names, the alert and safe writing, shared with the picture export ---------------------

int take_file_name(const char* text) {
  if (std::strlen(text) > typed_name_max) return 0;
  std::snprintf(files.file_name_buf, sizeof files.file_name_buf, "%s", text);
  return 1;
}

void show_file_alert(const char* text) {
  xv_open(panel.alert_window);
  fm_set_fnum(tone_channel, alert_fnum);
  fm_set_block(tone_channel, alert_block);
  xv_print(panel.alert_pane, text);
  for (int beep = 0; beep < 2; ++beep) {
    fm_key_on(tone_channel);
    delay(alert_beep_ms);
    fm_key_off(tone_channel);
    delay(alert_beep_ms);
  }
  delay(alert_hold_ms);
  xv_close(panel.alert_window);
  fm_set_fnum(tone_channel, gen.cur_fnum);
  fm_set_block(tone_channel, gen.mult_index);
}

void show_illegal_filename() { show_file_alert(illegal_filename_text); }

int write_named_file(const char* extension, int (*write_body)(DosFile* file)) {
  char name[file_name_size];
  const size_t length = std::strlen(files.file_name_buf);
  if (length + std::strlen(extension) >= sizeof name) {
    show_illegal_filename();
    return 0;
  }
  std::memcpy(name, files.file_name_buf, length);
  std::strcpy(name + length, extension);
  if (!dos_name_valid(name)) {
    show_illegal_filename();
    return 0;
  }
  // A good name whose file cannot be made (a full or read-only disk) is a failed write.
  DosFile* file = dos_fopen(temp_name(), "wb");
  if (file == nullptr) {
    show_file_alert(write_failed_text);
    return 0;
  }
  const bool written = write_body(file) == 0;
  if (!finish_write(file, written, name)) {
    show_file_alert(write_failed_text);
    return 0;
  }
  return 1;
}

// ---- Saving ---------------------------------------------------------------------------------

namespace {
int write_sweep_image(DosFile* file) {
  std::array<uint8_t, sweep_file_bytes> image{};
  sweep_file_encode(sweep_file_current(), image);
  return dos_fwrite(image.data(), 1, image.size(), file) == image.size() ? 0 : -1;
}
}  // namespace

// file_name_buf keeps the name as typed; the extension goes on the name that is written.
int save_sweep_file() { return write_named_file(gen_extension, write_sweep_image); }

void on_save_name(View* field) {
  if (!take_file_name(field->text)) {
    show_illegal_filename();
    return;
  }
  if (save_sweep_file() == 1) {
    xv_close(panel.save_window);
    xv_set_title(panel.graph_window, graph.graph_title);
  }
}

// ---- Loading --------------------------------------------------------------------------------

const char* sweep_file_read(const char* name) {
  DosFile* file = dos_fopen(name, "rb");
  if (file == nullptr) return cannot_open;
  // One byte more than a sweep file holds, so that a longer file shows as too long.
  std::array<uint8_t, sweep_file_bytes + 1> bytes{};
  const size_t n = dos_fread(bytes.data(), 1, bytes.size(), file);
  dos_fclose(file);
  SweepFileData data;
  if (const char* wrong = sweep_file_decode(bytes.data(), n, data)) return wrong;
  take_data(data);
  return nullptr;
}

namespace {

// A loaded file plays at its own frequencies: the MULTIPLIER choice and the chip's block go to
// its factor, so that the readout and the graph cursor's tones are the file's. While a range
// is marked the multiplier is locked: the block stays, the file's factor shows, and the
// message window says so.
void take_file_factor() {
  if (gen.mult_unlocked == 0) {
    open_message_window();
    xv_print(panel.message_pane, locked_factor_text);
    delay(tone_refusal_ms);
    xv_close(panel.message_window);
    return;
  }
  const int16_t item = multiplier_item_of(gen.mult_factor);
  if (item != 0) choose_multiplier(item);
}

}  // namespace

int load_sweep_file() {
  const char* wrong = sweep_file_read(files.file_name_buf);
  if (wrong == nullptr) {
    take_file_factor();
    return 1;
  }
  show_file_alert(wrong == cannot_open ? illegal_filename_text : not_sweep_file_text);
  return 0;
}

int build_gen_list() {
  int found = 0;
  ffblk block{};
  for (int r = findfirst(gen_pattern, &block, FA_NORMAL); r == 0 && found < gen_names_max;
       r = findnext(&block)) {
    std::snprintf(files.gen_names[found++], gen_name_size, "%s", block.ff_name);
  }
  if (found == 0) return 0;
  // The toolkit stops the program when a View record does not fit; a list the heap has no
  // room for is refused as a window is, with the beep, and the memory message says why.
  const uint32_t list_bytes[] = {sizeof(View)};
  if (!mem_would_fit({}, list_bytes)) {
    xv_out_of_memory();
    show_no_memory();
    return 0;
  }
  files.gen_list = xv_create(XV_LIST);
  std::snprintf(files.gen_list->name, sizeof files.gen_list->name, "%s", gen_list_title);
  for (int i = 0; i < found; ++i) xv_add_item(files.gen_names[i]);
  files.gen_list->action = on_gen_chosen;
  return 1;
}

// The list is made for one selection and handed back to the heap after it.
void choose_sweep_file(View*) {
  if (build_gen_list() == 0) return;
  xv_list_select(files.gen_list);
  if (xv_last_view == files.gen_list) xv_last_view = nullptr;
  mem_free(files.gen_list);
  files.gen_list = nullptr;
}

void on_gen_chosen(View* list) {
  if (list->value < 1 || list->value > list->count) return;
  static_assert(gen_name_size <= file_name_size);
  std::memcpy(files.file_name_buf, files.gen_names[list->value - 1], gen_name_size);
  if (load_sweep_file() == 1) {
    graph_title_copy(files.file_name_buf);
    xv_set_title(panel.graph_window, graph.graph_title);
    draw_graph();
  }
}

void sweep_file_reset() { files = SweepFileState{}; }
