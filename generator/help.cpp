#include "generator/help.h"

#include "generator/generator.h"
#include "generator/panel.h"
#include "xview/xview.h"

namespace {

// The user's summary of the keys, shown exactly as it stands, spaces included. It is not the
// command table: it names "~" for the back-quote key and leaves Alt-P out.
constexpr const char* help_text =
    "F1 help\r\n"
    "F2 Sweepstart\r\n"
    "F3 Sweepstop\r\n"
    "F4 SweepGo\r\n"
    "F5 SweepGo ShowFrequency\r\n"
    "F6 Print Graph\r\n"
    "F7 REFcorsweep\r\n"
    "F8 Cor on/off\r\n"
    "F9 GraphWindow\r\n"
    "F10 Sweepgraf\r\n"
    "ArrowUp Fre up\r\n"
    "ArrowDown Fre down\r\n"
    "Arrowleft/right FS1..100\r\n"
    " ~...6  Multiplier\r\n"
    " +/- level\r\n"
    "Enter  On/Off\r\n"
    "to stop Sweep or Burst :any key\r\n"
    "Esc CloseWindow\r\n"
    "AltF Reffreq\r\n"
    "AltM MultiGraph\r\n"
    "AltS ResetMultiGraph\r\n"
    "AltX Stop";

}  // namespace

// The pane keeps what was printed into it, so the text is printed once; later calls only
// bring the window back (reopened if it was closed) with its title redrawn.
void show_help() {
  if (gen.help_pending == 0) {
    xv_set_title(panel.help_window, panel.help_window->name);
    return;
  }
  xv_open(panel.help_window);
  xv_print(panel.help_pane, help_text);
  gen.help_pending = 0;
}
