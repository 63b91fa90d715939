#include "machine/dsp_device.h"

#include "machine/clock.h"
#include "machine/ports.h"
#include "machine/sound_card.h"

namespace {

constexpr uint8_t status_set = 0xFF;
constexpr uint8_t status_clear = 0xFF & ~dsp_status_bit;

struct DspDevice {
  LineInputFn input = nullptr;
  bool converting = false;     // a conversion's sample has not been read yet
  uint64_t ready_us = 0;       // when that sample is ready (until then the DSP is busy)
  uint8_t data = 128;          // the last sample made
};

DspDevice dsp_dev;

bool sample_ready() { return dsp_dev.converting && clock_us() >= dsp_dev.ready_us; }
bool busy() { return dsp_dev.converting && clock_us() < dsp_dev.ready_us; }

void start_conversion() {
  const uint64_t now_us = clock_us();
  dsp_dev.data = dsp_sample_of_line(dsp_dev.input ? dsp_dev.input(now_us) : 0);
  dsp_dev.ready_us = now_us + dsp_conversion_us;
  dsp_dev.converting = true;
}

// One handler a port: the status read is most of the bus's traffic (a conversion's wait repeats
// it some 45 times), and a handler of its own answers it without first telling the ports apart.
uint8_t read_data(uint16_t) {
  if (sample_ready()) dsp_dev.converting = false;
  return dsp_dev.data;
}
uint8_t read_write_status(uint16_t) { return busy() ? status_set : status_clear; }
uint8_t read_buffer_status(uint16_t) { return sample_ready() ? status_set : status_clear; }

void write_port_byte(uint16_t, uint8_t value) {
  if (value == dsp_direct_adc) start_conversion();
}

}  // namespace

void dsp_device_attach(LineInputFn input) {
  dsp_device_reset();
  dsp_dev.input = input;
  port_register(dsp_data_port, 1, read_data, nullptr);
  port_register(dsp_write_port, 1, read_write_status, write_port_byte);
  port_register(dsp_read_status_port, 1, read_buffer_status, nullptr);
}

void dsp_device_detach() {
  for (uint16_t port : {dsp_data_port, dsp_write_port, dsp_read_status_port}) port_unregister(port, 1);
  dsp_device_reset();
}

void dsp_device_reset() { dsp_dev = DspDevice{}; }
