// What stands behind the sound card's line input, by the card's mode; card_init puts the card
// (machine/sound_card.h) on the bus with it.
//   bench: the line output runs through a simulated device under test into the line input.
//   host:  the line output plays on the host, the line input is the host's capture device.
//   none:  no card - the FM ports read as an empty bus and the DSP never answers.
#pragma once

#include <cstdint>
#include <string>

enum class CardMode { bench, host, none };

// The host's capture device as the line input in host mode, handed over by start-up. Besides
// the sample of a moment it tells when a sound that started from silence first shows in the capture,
// and the output's own lag, from which the card learns the loop's latency.
struct HostLineInput {
  bool (*sample_at)(uint64_t at_us, int16_t* sample);  // that clock time's; false: not captured yet
  bool (*watch_onset)(uint64_t since_us);    // look for the sound that starts at since_us
  bool (*onset_us)(uint64_t* shown_us);      // when the capture first showed it; false: not yet
  uint32_t (*output_latency_us)();           // the output's lag behind the clock now
};

// Puts the card on the bus with its mode's line input. The bench builds its device under test
// from the description `dut` (refused with *message naming the stage); `host_input` is the line
// input in host mode (null: silence).
bool card_init(CardMode mode, const std::string& dut, const HostLineInput* host_input,
               std::string* message);
void card_shutdown();

// The gain of the host's line input in host mode, in dB. The chip's line output plays on the host
// unscaled (its full tone peaks at -12 dBFS), so without gain a wire loopback reads a level of
// about 159; the default, card_host_gain_default_db, scales the capture as the bench scales the
// line, so that the wire reads about 230 on both. card_init keeps the gain; card_reset_host_gain
// puts the default back.
void card_set_host_gain_db(double gain_db);
void card_reset_host_gain();
double card_host_gain_default_db();
