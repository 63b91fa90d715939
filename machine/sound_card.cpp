#include "machine/sound_card.h"

#include "machine/dsp_device.h"
#include "machine/fm_device.h"

namespace {

struct SoundCard {
  bool dsp_attached = false;
  bool fm_attached = false;
};

SoundCard card;

}  // namespace

void sound_card_attach(LineInputFn line_input, PortWriteFn fm_write) {
  fm_device_attach();                        // restarts the line output
  card.fm_attached = true;
  dsp_device_attach(line_input);
  card.dsp_attached = true;
  if (fm_write != nullptr) port_register(fm_address_port, 2, fm_device_read, fm_write);
}

void sound_card_detach() {
  if (card.dsp_attached) dsp_device_detach();
  if (card.fm_attached) fm_device_detach();
  card.dsp_attached = card.fm_attached = false;
}
