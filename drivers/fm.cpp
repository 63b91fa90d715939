#include "drivers/fm.h"

#include <cstring>

#include "machine/ports.h"

std::array<uint8_t, fm_shadow_size> fm_shadow{};
FmVoice fm_default_voice{};

namespace {

// The chip latches the register number within 12 cycles of its 3.58 MHz clock (3.3 us) and
// a value within 84 cycles (23 us). Reads of the ISA bus take about 1 us each, so 7 and 35
// reads are long enough with some margin; the counts are fixed, never timed.
constexpr int address_wait_reads = 7;
constexpr int data_wait_reads = 35;

constexpr uint8_t reg_test = 0x01;
constexpr uint8_t reg_timer1 = 0x02;
constexpr uint8_t reg_timer_control = 0x04;
constexpr uint8_t reg_csm = 0x08;
constexpr uint8_t reg_rhythm = 0xBD;

constexpr uint8_t waveform_select_on = 0x20;
constexpr uint8_t timers_stop = 0x60;
constexpr uint8_t timers_clear_flags = 0x80;
constexpr uint8_t timer1_start = 0x21;
constexpr uint8_t depths_high_rhythm_off = 0xC0;

constexpr uint8_t status_flags = 0xE0;      // interrupt, timer 1, timer 2
constexpr uint8_t status_timer1_fired = 0xC0;

constexpr uint8_t b0_key_on = 0x20;
constexpr uint8_t b0_block = 0x1C;
constexpr uint8_t b0_fnum_high = 0x03;
constexpr uint8_t c0_feedback = 0x0E;
constexpr uint8_t c0_connection = 0x01;
constexpr uint8_t level_total = 0x3F;

// The default voice a successful detection installs: a plain sine organ tone.
constexpr char default_voice_name[] = "SBFM Default Voice";
constexpr uint8_t default_voice_operators[] = {
    0x01, 0x11,   // characteristic: multiple 1; carrier multiple 1 with key-scale rate
    0x4F, 0x00,   // key-scale level 1 / total level 15; carrier total level 0
    0xF1, 0xF2,   // attack 15, decay 1 and 2
    0x53, 0x74,   // sustain level 5 and 7, release 3 and 4
    0x00, 0x00,   // sine waveforms
    0x00};        // feedback 0, connection 0

int index_of(int16_t channel) { return channel - 1; }

void write_b0(int n) { fm_write(0xB0 + n, fm_shadow[fm_shadow_b0 + n]); }
void write_c0(int n) { fm_write(0xC0 + n, fm_shadow[fm_shadow_c0 + n]); }

void fill_default_voice() {
  fm_default_voice.fill(0);
  std::memcpy(&fm_default_voice[fm_voice_magic], "SBI", 4);
  std::memcpy(&fm_default_voice[fm_voice_name], default_voice_name, sizeof default_voice_name);
  std::memcpy(&fm_default_voice[fm_voice_mod_char], default_voice_operators,
              sizeof default_voice_operators);
}

}  // namespace

uint8_t fm_op_offset(int16_t channel) {
  // Channels 1-9 to the modulator's operator slot (published OPL2 operator layout).
  static constexpr uint8_t offsets[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
  return offsets[index_of(channel)];
}

void fm_write(uint8_t reg, uint8_t value) {
  outportb(fm_address_port, reg);
  for (int i = 0; i < address_wait_reads; ++i) inportb(fm_address_port);
  outportb(fm_data_port, value);
  for (int i = 0; i < data_wait_reads; ++i) inportb(fm_data_port);
}

void fm_delay(int16_t n) {
  const int reads = (n / 10) * 16;
  for (int i = 0; i < reads; ++i) inportb(fm_address_port);
}

// Timer 1 counts 80 us steps from its preset; from 0xFF it overflows after one step. The
// 144 status reads after starting it take well over 80 us, so a chip shows the timer 1 and
// interrupt flags then and none before.
int16_t fm_detect() {
  fm_write(reg_test, 0x00);
  fm_write(reg_timer_control, timers_stop);
  fm_write(reg_timer_control, timers_clear_flags);
  const uint8_t first_status = inportb(fm_address_port);
  fm_write(reg_timer1, 0xFF);
  fm_write(reg_timer_control, timer1_start);
  fm_delay(90);
  const uint8_t second_status = inportb(fm_address_port);
  fm_write(reg_timer_control, timers_stop);
  fm_write(reg_timer_control, timers_clear_flags);
  if ((first_status & status_flags) != 0) return 0;
  if ((second_status & status_flags) != status_timer1_fired) return 0;
  fill_default_voice();
  return 1;
}

void fm_get_default_voice(FmVoice& record) { record = fm_default_voice; }

void fm_reset() {
  fm_shadow.fill(0);
  fm_write(reg_test, 0);
  fm_shadow[fm_shadow_bd] = depths_high_rhythm_off;
  fm_write(reg_rhythm, fm_shadow[fm_shadow_bd]);
  fm_write(reg_csm, 0);
  for (int n = 0; n < 9; ++n) {
    fm_shadow[fm_shadow_b0 + n] = 0;
    fm_write(0xA0 + n, fm_shadow[fm_shadow_a0 + n]);
    write_b0(n);
    write_c0(n);
  }
  for (int16_t channel = 1; channel <= 9; ++channel) fm_load_voice(channel, fm_default_voice);
}

void fm_load_voice(int16_t channel, const FmVoice& record) {
  const uint8_t op = fm_op_offset(channel);
  fm_write(reg_test, waveform_select_on);   // the shadow keeps what fm_reset wrote
  fm_write(0x20 + op, record[fm_voice_mod_char]);
  fm_write(0x23 + op, record[fm_voice_car_char]);
  fm_write(0x40 + op, record[fm_voice_mod_level]);
  fm_write(0x43 + op, record[fm_voice_car_level]);
  fm_write(0x60 + op, record[fm_voice_mod_attack]);
  fm_write(0x63 + op, record[fm_voice_car_attack]);
  fm_write(0x80 + op, record[fm_voice_mod_sustain]);
  fm_write(0x83 + op, record[fm_voice_car_sustain]);
  fm_write(0xE0 + op, record[fm_voice_mod_wave]);
  fm_write(0xE3 + op, record[fm_voice_car_wave]);
}

// The B0 shadow keeps the key-on bit and the block, so a sounding note changes pitch without
// being restarted.
void fm_set_fnum(int16_t channel, int16_t fnum) {
  const int n = index_of(channel);
  uint8_t& b0 = fm_shadow[fm_shadow_b0 + n];
  b0 &= ~b0_fnum_high;
  fm_shadow[fm_shadow_a0 + n] = fnum & 0xFF;
  b0 |= (fnum >> 8) & b0_fnum_high;
  fm_write(0xA0 + n, fm_shadow[fm_shadow_a0 + n]);
  write_b0(n);
}

void fm_set_block(int16_t channel, int16_t block) {
  const uint8_t octave = static_cast<uint8_t>(block);
  if (octave >= 8) return;
  const int n = index_of(channel);
  uint8_t& b0 = fm_shadow[fm_shadow_b0 + n];
  b0 = (b0 & ~b0_block) | (octave << 2);
  write_b0(n);
}

void fm_set_feedback(int16_t channel, int16_t feedback) {
  const int n = index_of(channel);
  uint8_t& c0 = fm_shadow[fm_shadow_c0 + n];
  c0 = (c0 & ~c0_feedback) | ((feedback & 7) << 1);
  write_c0(n);
}

void fm_set_connection(int16_t channel, int16_t connection) {
  const int n = index_of(channel);
  uint8_t& c0 = fm_shadow[fm_shadow_c0 + n];
  c0 = (c0 & ~c0_connection) | (connection & c0_connection);
  write_c0(n);
}

void fm_key_on(int16_t channel) {
  const int n = index_of(channel);
  fm_shadow[fm_shadow_b0 + n] |= b0_key_on;
  write_b0(n);
}

// The chip's register gets 0, so its block and F-number high bits go with the key bit; the
// shadow keeps them and the next F-number, block or key-on write puts them back.
void fm_key_off(int16_t channel) {
  const int n = index_of(channel);
  fm_shadow[fm_shadow_b0 + n] &= ~b0_key_on;
  fm_write(0xB0 + n, 0);
}

void fm_voice_set_level(FmVoice& record, int16_t which, int16_t level) {
  const uint8_t total = level & level_total;
  if (which == 0 || which == 2)
    record[fm_voice_mod_level] = (record[fm_voice_mod_level] & ~level_total) | total;
  if (which == 1 || which == 2)
    record[fm_voice_car_level] = (record[fm_voice_car_level] & ~level_total) | total;
}

void fm_shadow_reset() {
  fm_shadow.fill(0);
  fm_default_voice.fill(0);
}
