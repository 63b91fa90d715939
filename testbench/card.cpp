#include "testbench/card.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "machine/clock.h"
#include "machine/line_out.h"
#include "machine/sound_card.h"
#include "testbench/dut.h"

namespace {

// Calibration of the bench: the chip's line output is scaled by bench_line_gain before the
// device under test, so that the tone at attenuation 0 (both operators at full level, added)
// through a wire peaks at line sample 26240 and reads 128 + 26240 / 256 = 230 on the DSP.
constexpr double bench_tone_peak_chip = 8168.0;     // the chip's peak for that tone: 2 x 4084
constexpr double bench_tone_peak_line = 26240.0;
constexpr double bench_line_gain = bench_tone_peak_line / bench_tone_peak_chip;

constexpr size_t bench_block = 256;                 // samples read from the line at a time

// The host's line input is scaled by the same factor by default (about +10.1 dB): the chip's
// output leaves the host card unscaled and a wire brings it back as it left.
double host_input_gain = bench_line_gain;

struct Bench {
  Dut dut;
  uint64_t next_sample = 0;    // the first line sample the device has not yet processed
  int16_t output = 0;          // the device's output at next_sample - 1
};

Bench bench;

// The device's output as the line input's 16-bit sample, clipped as the card's input clips.
int16_t to_line(double x) {
  if (std::isnan(x)) return 0;
  return static_cast<int16_t>(std::lround(std::clamp(x, -32768.0, 32767.0)));
}

// Runs the device over the line's samples up to and including `last`, each sample once. A gap
// longer than the line keeps (the bench unused for seconds) restarts from the oldest sample
// kept once the line is rendered that far; the filters settle again within a few milliseconds.
// The first block is rendered and read in one go: a conversion usually needs two or three
// samples, and it takes the line's lock once.
void process_through(uint64_t last) {
  const uint64_t end = last + 1;
  bench.next_sample = std::max(bench.next_sample, end - std::min<uint64_t>(end, line_keep_samples));
  int16_t block[bench_block];
  for (bool first = true; bench.next_sample <= last; first = false) {
    const size_t n = std::min<uint64_t>(bench_block, end - bench.next_sample);
    if (first) line_render_read(end, bench.next_sample, block, n);
    else line_read(bench.next_sample, block, n);
    for (size_t i = 0; i < n; ++i)
      bench.output = to_line(bench.dut.process(block[i] * bench_line_gain));
    bench.next_sample += n;
  }
}

int16_t bench_line_input(uint64_t clock_us) {
  if (line_rendered() < bench.next_sample) {   // the line was restarted: so is the device
    bench.next_sample = line_rendered();
    bench.dut.reset();
  }
  const uint64_t sample = line_sample_at_us(clock_us);
  if (sample >= bench.next_sample) process_through(sample);
  return bench.output;
}

// ---- The host's capture as the line input --------------------------------------------------
//
// With a real card behind the output and the input, what leaves the output reaches the capture
// some time later: the output's buffering, the sound server's, the capture's - often 10-50 ms
// between a register write and the newest captured sample that shows it. A conversion that read
// the newest sample right after a step would report the previous step's sound for that long.
//
// So the latency is measured, on the sound itself: when the tone starts from silence, the
// capture notes when the newest sample first shows it. From then on a conversion never reports
// sound that left the output before the last register write that changed the sound: it waits
// until that write is one latency old. Until a latency is known (the first sound has not been
// seen yet, at most host_onset_wait_us after it started) conversions read the newest sample.

constexpr uint64_t host_quiet_before_onset_us = 250'000;   // silence needed to see an onset
constexpr uint64_t host_onset_wait_us = 500'000;           // longest wait for it to show
constexpr uint64_t host_poll_us = 500;
constexpr uint64_t host_capture_wait_us = 100'000;          // longest wait for a late block
constexpr uint64_t host_latency_max_us = host_onset_wait_us;
// The onset is seen at the first refill that carries it, so one measurement can come out short
// by up to a refill of the output (5-6 ms on a sound server); the wait adds that much, so that
// no conversion reads the sound from before a step.
constexpr uint64_t host_latency_margin_us = 6'000;
constexpr uint8_t host_first_sound_register = 0x20;   // below: test and timer registers
constexpr uint8_t host_key_register_first = 0xB0, host_key_register_last = 0xB8;
constexpr uint8_t host_key_bit = 0x20;

struct HostLoop {
  std::array<uint8_t, 256> regs{};   // what the chip was last given
  uint8_t selected = 0;
  uint64_t last_change_us = 0;       // clock time of the last write that changed the sound
  uint64_t silent_since_us = 0;      // clock time all channels were last keyed off
  uint16_t keys_on = 0;              // channels keyed on, one bit each
  bool onset_pending = false;        // a sound started from silence; its onset not seen yet
  uint64_t onset_at_us = 0;
  uint64_t latency_us = 0;           // measured; 0 until then
  uint32_t output_at_measure_us = 0; // the output's own part of it then
  bool reported = false;
};

HostLoop loop;
// Without a capture device the line input is silent and no onset is ever seen.
const HostLineInput silent_host = {
    [](uint64_t, int16_t* sample) {
      *sample = 0;
      return true;
    },
    [](uint64_t) { return false; }, [](uint64_t*) { return false; }, [] { return uint32_t{0}; }};
HostLineInput host = silent_host;   // the host's capture, as start-up hands it over

void note_key(uint8_t reg, uint8_t value, uint64_t now) {
  const uint16_t bit = static_cast<uint16_t>(1u << (reg - host_key_register_first));
  const bool was_silent = loop.keys_on == 0;
  loop.keys_on = static_cast<uint16_t>((value & host_key_bit) ? loop.keys_on | bit : loop.keys_on & ~bit);
  if (loop.keys_on == 0 && !was_silent) loop.silent_since_us = now;
  if (was_silent && loop.keys_on != 0 && now - loop.silent_since_us >= host_quiet_before_onset_us &&
      !clock_virtual()) {
    loop.onset_pending = host.watch_onset(now);
    loop.onset_at_us = now;
  }
}

// Each write to the FM ports, once the chip has it: note is taken of what changes the sound.
void note_fm_write(uint16_t port, uint8_t value) {
  if (port == fm_address_port) {
    loop.selected = value;
    return;
  }
  const uint8_t reg = loop.selected;
  if (reg < host_first_sound_register || loop.regs[reg] == value) return;
  const uint64_t now = clock_us();
  loop.regs[reg] = value;
  loop.last_change_us = now;
  if (reg >= host_key_register_first && reg <= host_key_register_last) note_key(reg, value, now);
}

void sleep_until_us(uint64_t t_us) {
  if (clock_us() < t_us) clock_wait_until_us(t_us);
}

void await_onset() {
  uint64_t shown_us = 0;
  const uint64_t give_up_us = loop.onset_at_us + host_onset_wait_us;
  while (!host.onset_us(&shown_us)) {
    if (clock_us() >= give_up_us) {
      loop.onset_pending = false;
      return;
    }
    sleep_until_us(std::min(give_up_us, clock_us() + host_poll_us));
  }
  loop.onset_pending = false;
  if (shown_us <= loop.onset_at_us || shown_us - loop.onset_at_us > host_latency_max_us) return;
  loop.latency_us = shown_us - loop.onset_at_us;
  loop.output_at_measure_us = host.output_latency_us();
  if (!loop.reported) {
    std::fprintf(stderr, "sonoprobe: the line input shows the output %.1f ms later (measured)\n",
                 static_cast<double>(loop.latency_us) / 1000.0);
    loop.reported = true;
  }
}

// The output's part of the latency can grow after it was measured (a device that asks for its
// buffers in larger bursts, a break that moves the feed back); the wait grows with it, never
// beyond the longest latency taken as one.
uint64_t loop_latency_us() {
  // measured latency + the output's growth since + one refill's uncertainty of the measurement
  const uint32_t output_us = host.output_latency_us();
  const uint64_t growth = output_us > loop.output_at_measure_us ? output_us - loop.output_at_measure_us : 0;
  return std::min(loop.latency_us + growth + host_latency_margin_us, host_latency_max_us);
}

// The capture shows the conversion's moment only once the host has reached it: the clock runs
// ahead of the host by the bus time of the conversions before. The wait is to that moment, not
// for a time: the conversions keep their pace on average however late the sleeps wake.
//
// A conversion reads the capture at its moment on the clock, once the waits are over, not at
// the host's present. Where the program's thread was held up, the clock follows the host a
// millisecond behind, and the conversions that catch up come microseconds apart in the host's
// time: read at the present they would all see one stretch of a few samples, and a peak over
// them would miss the top; read at their moments they see the signal at the bus's pace.
//
// A moment the capture has not reached yet (its device handed a block over late) is waited for,
// a poll at a time, up to host_capture_wait_us; a capture that stalls longer gives its newest.
int16_t host_line_input(uint64_t at_us) {
  if (loop.onset_pending) await_onset();
  if (loop.latency_us != 0) sleep_until_us(loop.last_change_us + loop_latency_us());
  clock_wait_until_us(at_us);
  const uint64_t moment = clock_us();
  int16_t sample = 0;
  while (!host.sample_at(moment, &sample) && clock_us() < moment + host_capture_wait_us)
    sleep_until_us(clock_us() + host_poll_us);
  return to_line(sample * host_input_gain);
}

}  // namespace

bool card_init(CardMode mode, const std::string& dut, const HostLineInput* host_input,
               std::string* message) {
  card_shutdown();
  if (mode == CardMode::bench) {
    if (!bench.dut.configure(dut, message)) return false;
  }
  if (mode == CardMode::none) return true;   // an empty bus: no chip answers, no DSP
  host = host_input != nullptr ? *host_input : silent_host;
  if (mode == CardMode::host) loop = HostLoop{};
  sound_card_attach(mode == CardMode::bench ? bench_line_input : host_line_input,
                    mode == CardMode::host ? note_fm_write : nullptr);   // restarts the line output
  bench.dut.reset();
  bench.next_sample = line_rendered();
  bench.output = 0;
  return true;
}

void card_set_host_gain_db(double gain_db) { host_input_gain = std::pow(10.0, gain_db / 20.0); }

void card_reset_host_gain() { host_input_gain = bench_line_gain; }

double card_host_gain_default_db() { return 20.0 * std::log10(bench_line_gain); }

void card_shutdown() { sound_card_detach(); }
