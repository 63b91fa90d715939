#include "machine/sound_card.h"

#include "machine/dsp_device.h"
#include "machine/fm_device.h"
#include "machine/ports.h"

namespace {

struct SoundCard {
  FmWriteWatch fm_watch = nullptr;
  bool dsp_attached = false;
  bool fm_attached = false;
};

SoundCard card;

// The FM ports as the chip has them, each write then shown to the watch.
void watched_fm_write(uint16_t port, uint8_t value) {
  fm_device_write(port, value);
  card.fm_watch(port, value);
}

}  // namespace

void sound_card_attach(LineInputFn line_input, FmWriteWatch fm_watch) {
  fm_device_attach();
  card.fm_attached = true;
  dsp_device_attach(line_input);
  card.dsp_attached = true;
  card.fm_watch = fm_watch;
  if (fm_watch != nullptr) port_register(fm_address_port, 2, fm_device_read, watched_fm_write);
}

void sound_card_detach() {
  if (card.dsp_attached) dsp_device_detach();
  if (card.fm_attached) fm_device_detach();
  card.dsp_attached = card.fm_attached = false;
}
