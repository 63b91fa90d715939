// Tone control: the handlers behind the main window's controls that set the tone's pitch,
// level, waveform, on/off, the sweep range marks and the sweep and burst parameters, and the
// two readout windows for frequency and attenuation.
//
// Buttons' handlers ignore their View (the keys call them with none); choice handlers read
// the choice's 1-based value, and a value outside a table leaves the state unchanged.
#pragma once

#include <cstdint>

struct View;

constexpr float tone_max_base_freq_hz = 765.0f;    // highest base_freq the FREQ steps reach
constexpr int16_t tone_max_fnum = 1000;            // F-number limit of the FREQ up step
constexpr float tone_db_per_step = 0.75f;          // the chip's total-level step
constexpr int16_t tone_max_atten = 63;             // 6-bit total level
constexpr uint32_t tone_readout_min_free = 30000;  // bytes; at or below, readouts are skipped
constexpr unsigned tone_flash_ms = 500;            // SWEEP start/stop and Alt-F flashes
constexpr unsigned tone_refusal_ms = 2000;         // the refused multiplier change's message
constexpr int16_t tone_atten_colour = 7;           // light grey digits of the attenuation
constexpr int16_t tone_ref_colour = 15;            // white flash of Alt-F
constexpr int16_t tone_start_flash_colour = 1;     // blue flash of SWEEP start
constexpr int16_t tone_stop_flash_colour = 9;      // light blue flash of SWEEP stop

constexpr const char* tone_freq_title = "frequency";
constexpr const char* tone_atten_title = "attenuation in dB";
constexpr const char* tone_refusal_text = "SWEEP ONLY WITHIN ONE MULTIPLIER\r\n";

// The frequency shown for the tone now: cur_fnum / fnum_per_hz * mult_factor.
float tone_display_hz();

void freq_up(View* view = nullptr);
void freq_down(View* view = nullptr);
void level_up(View* view = nullptr);
void level_down(View* view = nullptr);
void tone_on(View* view = nullptr);
void tone_off(View* view = nullptr);
void mark_sweep_start(View* view = nullptr);
void mark_sweep_stop(View* view = nullptr);
void set_ref_freq();

// MULTIPLIER item 1-7 as a press on the choice sets it (refused while the multiplier is
// locked), the main window raised and the choice redrawn.
void choose_multiplier(int16_t item);
// The MULTIPLIER item whose factor is `factor` (0.5 is item 1, 32 item 7); 0 for none.
int16_t multiplier_item_of(float factor);

void on_fs_choice(View* choice);
void on_multiplier_choice(View* choice);
void on_waveform_choice(View* choice);
void on_lin_log_choice(View* choice);
void on_gracor_choice(View* choice);
void on_sweeptimex_choice(View* choice);
void on_sweeptime_choice(View* choice);
void on_burst_on_choice(View* choice);
void on_burst_off_choice(View* choice);

// The frequency window's readout (action of freq_canvas; also called with freq_window): the
// window comes to the front, its client area is cleared and the frequency drawn, at a size
// from the View's width.
void show_frequency(View* view);
// The attenuation window's readout (action of atten_canvas; also called with atten_window).
void show_attenuation(View* view);
