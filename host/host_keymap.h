// Host keys to PC keys: what the BIOS would have put in its type-ahead buffer for a key
// pressed on a US-layout AT keyboard, given the host's key code and modifier state.
// Takes SDL2's key codes and modifier bits as plain integers (host/host_keycodes.h), so that
// neither it nor its callers need SDL.
#pragma once

#include <cstdint>

#include "dos/keyboard.h"

// A key press -> the one PcKey it gives. False for keys that give none: modifiers, lock keys,
// combinations the BIOS keyboard service discards, keys a PC keyboard does not have.
bool host_map_key(int32_t sdl_keycode, uint16_t sdl_mod, PcKey* key);
