#include "generator/generator.h"

#include "generator/panel.h"

GeneratorState gen;
SweepState sweep;
CorrectionState corr;

namespace {

// Operator bytes of the tone voice, the same for modulator and carrier: sustained envelope
// at frequency multiple 4 (with block = mult_index this puts F-number 577 at 440 Hz), no
// attenuation, fastest attack, no decay, loudest sustain, fastest release, sine.
constexpr uint8_t tone_characteristic = 0x24;
constexpr uint8_t tone_level = 0x00;
constexpr uint8_t tone_attack_decay = 0xF0;
constexpr uint8_t tone_sustain_release = 0x0F;
constexpr uint8_t tone_waveform = 0;

void set_tone_operators(FmVoice& voice) {
  voice[fm_voice_mod_char] = tone_characteristic;
  voice[fm_voice_car_char] = tone_characteristic;
  voice[fm_voice_mod_level] = tone_level;
  voice[fm_voice_car_level] = tone_level;
  voice[fm_voice_mod_attack] = tone_attack_decay;
  voice[fm_voice_car_attack] = tone_attack_decay;
  voice[fm_voice_mod_sustain] = tone_sustain_release;
  voice[fm_voice_car_sustain] = tone_sustain_release;
  voice[fm_voice_mod_wave] = tone_waveform;
  voice[fm_voice_car_wave] = tone_waveform;
  voice[fm_voice_feedback] = 0;
}

}  // namespace

// A missing chip changes nothing here: the detection result is not looked at and every
// write goes to the ports regardless; the tone voice gets its operator bytes either way.
void tone_init() {
  fm_detect();
  fm_reset();
  fm_set_connection(tone_channel, 0);
  fm_set_feedback(tone_channel, 0);
  fm_set_connection(tone_channel, 1);   // the two operators added, both audible
  fm_get_default_voice(gen.tone_voice);
  set_tone_operators(gen.tone_voice);
  fm_load_voice(tone_channel, gen.tone_voice);
  fm_set_block(tone_channel, gen.mult_index);
  fm_set_fnum(tone_channel, gen.cur_fnum);
}

void gen_reset() {
  gen = GeneratorState{};
  sweep = SweepState{};
  corr = CorrectionState{};
  panel = PanelViews{};
}
