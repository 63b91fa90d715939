// The SONOPROBE_* settings, read once at start. A variable with a value it does not take is
// refused with a message that names it and the values it takes (exit status 2). A pure parser:
// what depends on the machine it runs on (whether a display is there, the audio devices) is
// start-up's.
#pragma once

#include <cstdint>
#include <string>

#include "testbench/card.h"

enum class DisplayMode { window, headless };

struct Settings {
  DisplayMode display = DisplayMode::headless;  // SONOPROBE_DISPLAY: window when a display is reachable
  bool virtual_clock = true;                    // SONOPROBE_CLOCK: real in a window, virtual headless
  bool mouse = true;                            // SONOPROBE_MOUSE=off: no mouse driver
  uint32_t memory_bytes = 0;                    // SONOPROBE_MEMORY; 0 until parsed
  std::string script;                           // SONOPROBE_SCRIPT: file of scripted input
  std::string wav;                              // SONOPROBE_WAV: record the line output
  std::string opl_log;                          // SONOPROBE_OPL_LOG: record the register writes
  CardMode card = CardMode::bench;              // SONOPROBE_CARD
  std::string dut;                              // SONOPROBE_DUT: device under test of the bench
  std::string audio_out;                        // SONOPROBE_AUDIO_OUT: host output device name
  std::string audio_in;                         // SONOPROBE_AUDIO_IN: host capture device name
  bool display_given = false;                   // SONOPROBE_DISPLAY was set, not defaulted
  bool help = false;                            // --help was the argument
  std::string printer;                          // SONOPROBE_PRINTER: print queue, "none", or "" the default
  bool input_gain_given = false;                // SONOPROBE_INPUT_GAIN was set
  double input_gain_db = 0;                     // SONOPROBE_INPUT_GAIN: the host line input's gain, dB
};

extern Settings settings;

// Reads the environment and the arguments. Returns -1 to go on; otherwise the exit status
// (0 after --help or --version, 2 after a refused setting or argument), with the text to print
// in *message.
// The display defaults to headless here; start-up then calls settings_default_display.
int settings_parse(int argc, char** argv, std::string* message);
// Unless SONOPROBE_DISPLAY was given: a window when a display is reachable, and with it the
// clock's default (real in a window, virtual headless) unless SONOPROBE_CLOCK was given.
void settings_default_display(bool display_reachable);
std::string settings_help();             // the settings and their values, for --help
