#include "generator/tone.h"

#include <array>
#include <cstddef>

#include "generator/generator.h"
#include "generator/panel.h"
#include "generator/readout.h"
#include "generator/retrace.h"
#include "bgi/graphics.h"
#include "dos/memory.h"
#include "machine/clock.h"
#include "pointer/pointer.h"
#include "runtime/delay.h"
#include "drivers/fm.h"
#include "xview/xview.h"

namespace {

// Choice value (from 1) to setting. Sources: the FS steps in Hz; the MULTIPLIER factors
// 2^(item - 2); the chip's waveforms 0-3; the sweeptimex unit in ms per sweeptime digit; the
// burst times in 10 ms units (items "10" .. "5S").
constexpr std::array<float, 6> fs_steps_hz{1.0f, 2.0f, 5.0f, 10.0f, 20.0f, 100.0f};
constexpr std::array<float, 7> mult_factors{0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 32.0f};
constexpr std::array<int16_t, 10> sweeptime_units_ms{1, 2, 3, 4, 5, 10, 20, 50, 100, 1000};
constexpr std::array<int16_t, 7> burst_times_10ms{1, 2, 5, 10, 20, 100, 500};
constexpr int16_t waveform_count = 4;
constexpr int16_t sweeptime_digits = 10;

// The table entry for a choice's value, or null when the value lies outside the table.
template <typename T, size_t N>
const T* lookup(const std::array<T, N>& table, int16_t value) {
  return value >= 1 && value <= static_cast<int16_t>(N) ? &table[value - 1] : nullptr;
}

// The readouts draw only where their window is: when the window could not be brought to the
// front for lack of memory, the viewport belongs to another window and nothing is drawn.
bool in_front(View* window) { return xv_top_window == window && window != nullptr; }

bool memory_for_readout() { return coreleft() > tone_readout_min_free; }

void draw_frequency(int16_t colour) {
  if (!in_front(panel.freq_window)) return;
  show_readout(tone_display_hz(), 0.0f, colour, 0, gen.readout_size);
}

// The F-number of the new base frequency, at most the FREQ steps' limit.
void set_base_freq(float base_freq) {
  gen.base_freq = base_freq;
  int16_t fnum = gen_fnum_of_hz(base_freq);
  if (fnum > tone_max_fnum) fnum = tone_max_fnum;
  gen.cur_fnum = fnum;
  fm_set_fnum(tone_channel, gen.cur_fnum);   // a sounding tone glides, it is not restarted
  xv_set_title(panel.freq_window, tone_freq_title);
  draw_frequency(gen.readout_colour);
}

// Both counters move together; only the carrier's is shown.
void set_levels(int16_t carrier, int16_t modulator) {
  gen.carrier_atten = carrier;
  gen.modulator_atten = modulator;
  fm_voice_set_level(gen.tone_voice, 1, gen.carrier_atten);
  fm_voice_set_level(gen.tone_voice, 0, gen.modulator_atten);
  fm_load_voice(tone_channel, gen.tone_voice);   // the new level sounds at once
  show_attenuation(panel.atten_window);
}

void flash_frequency(int16_t colour) {
  const int16_t kept = gen.readout_colour;
  gen.readout_colour = colour;
  show_frequency(panel.freq_window);
  delay(tone_flash_ms);
  gen.readout_colour = kept;
  show_frequency(panel.freq_window);
}

// The first mark since the last sweep locks the multiplier: a sweep runs at one block.
void lock_for_marks() {
  if (sweep.sweep_start_set == 0 && sweep.sweep_stop_set == 0) gen.mult_unlocked = 0;
}

void refuse_multiplier(View* choice) {
  choice->value = gen.prev_mult_index;
  xv_open(panel.main_window);
  xv_draw(choice, 1);
  open_message_window();
  xv_print(panel.message_pane, tone_refusal_text);
  delay(tone_refusal_ms);
  xv_close(panel.message_window);
}

}  // namespace

float tone_display_hz() { return gen_display_hz(gen.cur_fnum, gen.mult_factor); }

void freq_up(View*) {
  if (xv_top_window != panel.freq_window) show_frequency(panel.freq_window);
  float base = gen.base_freq + gen.freq_step;
  if (base > tone_max_base_freq_hz) base = tone_max_base_freq_hz;
  set_base_freq(base);
}

// A step below 0 lands on 1.0, so 0.0 is reached exactly only from 1.0 with step 1. The
// F-number is clamped as FREQ up clamps it: from the top of the range (765 Hz, F-number 1000)
// a step down gives 764 Hz, whose F-number 1001 would raise the tone.
void freq_down(View*) {
  if (xv_top_window != panel.freq_window) show_frequency(panel.freq_window);
  float base = gen.base_freq - gen.freq_step;
  if (base < 0.0f) base = 1.0f;
  set_base_freq(base);
}

void level_down(View*) {
  const auto more = [](int16_t atten) {
    return static_cast<int16_t>(atten + 1 >= tone_max_atten ? tone_max_atten : atten + 1);
  };
  set_levels(more(gen.carrier_atten), more(gen.modulator_atten));
}

void level_up(View*) {
  const auto less = [](int16_t atten) {
    return static_cast<int16_t>(atten - 1 <= 0 ? 0 : atten - 1);
  };
  set_levels(less(gen.carrier_atten), less(gen.modulator_atten));
}

void tone_on(View*) {
  fm_key_on(tone_channel);
  gen.readout_colour = readout_colour_tone_on;
  show_frequency(panel.freq_window);
}

void tone_off(View*) {
  fm_key_off(tone_channel);
  gen.readout_colour = readout_colour_tone_off;
  show_frequency(panel.freq_window);
}

void mark_sweep_start(View*) {
  sweep.sweep_start_fnum = gen.cur_fnum;
  flash_frequency(tone_start_flash_colour);
  lock_for_marks();
  sweep.sweep_start_set = 1;
}

void mark_sweep_stop(View*) {
  sweep.sweep_stop_fnum = gen.cur_fnum;
  flash_frequency(tone_stop_flash_colour);
  lock_for_marks();
  sweep.sweep_stop_set = 1;
}

void set_ref_freq() {
  corr.ref_freq = tone_display_hz();
  xv_set_title(panel.freq_window, tone_freq_title);
  draw_frequency(tone_ref_colour);
  delay(tone_flash_ms);
  draw_frequency(gen.readout_colour);
}

void show_frequency(View* view) {
  if (!memory_for_readout()) return;
  gen.readout_size = static_cast<int16_t>(view->width / 140 < 1 ? 1 : view->width / 140);
  xv_set_title(panel.freq_window, tone_freq_title);
  if (!in_front(panel.freq_window)) return;
  clearviewport();
  draw_frequency(gen.readout_colour);
}

void show_attenuation(View* view) {
  if (!memory_for_readout()) return;
  const int16_t size = static_cast<int16_t>(view->width / 100 < 1 ? 1 : view->width / 100);
  xv_set_title(panel.atten_window, tone_atten_title);
  if (!in_front(panel.atten_window)) return;
  clearviewport();
  wait_retrace();   // the digits are drawn just after the beam has left the screen
  show_readout(gen.carrier_atten * tone_db_per_step, 0.0f, tone_atten_colour, 0, size);
}

void on_fs_choice(View* choice) {
  if (const float* step = lookup(fs_steps_hz, choice->value)) gen.freq_step = *step;
}

// While a sweep range is being marked the multiplier is locked: the choice springs back and
// a message says why. Otherwise the tone moves by whole octaves; cur_fnum and base_freq stay.
void on_multiplier_choice(View* choice) {
  if (gen.mult_unlocked == 0) {
    refuse_multiplier(choice);
    return;
  }
  const float* factor = lookup(mult_factors, choice->value);
  if (factor == nullptr) return;
  gen.mult_index = choice->value;
  fm_set_block(tone_channel, gen.mult_index);
  gen.mult_factor = *factor;
  gen.prev_mult_index = gen.mult_index;
  show_frequency(panel.freq_window);
}

// The choice is set as a press on it would, so the multiplier lock refuses a key as it
// refuses a click; the readout may have come to the front, so the main window is raised again
// before the choice shows the item in force.
void choose_multiplier(int16_t item) {
  panel.multiplier_choice->value = item;
  xv_set_title(panel.main_window, gen.title);
  on_multiplier_choice(panel.multiplier_choice);
  ptr_hide();
  xv_open(panel.main_window);
  xv_draw(panel.multiplier_choice, 1);
}

int16_t multiplier_item_of(float factor) {
  for (size_t i = 0; i < mult_factors.size(); ++i)
    if (mult_factors[i] == factor) return static_cast<int16_t>(i + 1);
  return 0;
}

// SINE, WAVE1, WAVE2, WAVE3 are the chip's waveforms 0-3 on both operators; the voice is
// reloaded for any value.
void on_waveform_choice(View* choice) {
  if (choice->value >= 1 && choice->value <= waveform_count) {
    const auto wave = static_cast<uint8_t>(choice->value - 1);
    gen.tone_voice[fm_voice_mod_wave] = wave;
    gen.tone_voice[fm_voice_car_wave] = wave;
  }
  fm_load_voice(tone_channel, gen.tone_voice);
}

void on_lin_log_choice(View* choice) {
  if (choice->value == 1 || choice->value == 2) sweep.sweep_log = choice->value - 1;
}

void on_gracor_choice(View* choice) { corr.corr_on = choice->value == 1 ? 0 : 1; }

// The unit changes the step time at once, from the sweeptime digit already chosen.
void on_sweeptimex_choice(View* choice) {
  if (const int16_t* unit = lookup(sweeptime_units_ms, choice->value)) {
    sweep.step_delay_unit = *unit;
  }
  if (panel.sweeptime_choice != nullptr) on_sweeptime_choice(panel.sweeptime_choice);
}

// Digit "0" .. "9" times the unit: at most 9 * 1000 = 9000 ms.
void on_sweeptime_choice(View* choice) {
  if (choice->value >= 1 && choice->value <= sweeptime_digits) {
    sweep.step_delay_ms = static_cast<int16_t>((choice->value - 1) * sweep.step_delay_unit);
  }
}

void on_burst_on_choice(View* choice) {
  if (const int16_t* t = lookup(burst_times_10ms, choice->value)) sweep.burst_on_time = *t;
}

void on_burst_off_choice(View* choice) {
  if (const int16_t* t = lookup(burst_times_10ms, choice->value)) sweep.burst_off_time = *t;
}
