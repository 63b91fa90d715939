#include "analysis/burst.h"

#include "generator/generator.h"
#include "generator/panel.h"
#include "generator/tone.h"
#include "runtime/delay.h"
#include "dos/keyboard.h"
#include "drivers/fm.h"
#include "xview/xview.h"

namespace {

constexpr unsigned burst_unit_ms = 10;   // the burst times count in 10 ms

}  // namespace

// The burst plays whatever tone is set; the keyboard is looked at once per on/off cycle, so a
// key pressed while the tone sounds still lets the off time run before the burst ends.
void burst_go(View*) {
  gen.readout_colour = readout_colour_burst;
  show_frequency(panel.freq_window);
  do {
    fm_key_on(tone_channel);
    xv_open(panel.freq_window);
    delay(static_cast<unsigned>(sweep.burst_on_time) * burst_unit_ms);
    fm_key_off(tone_channel);
    delay(static_cast<unsigned>(sweep.burst_off_time) * burst_unit_ms);
  } while (!kbhit());
  fm_key_off(tone_channel);
  gen.readout_colour = readout_colour_tone_off;
  show_frequency(panel.freq_window);
}
