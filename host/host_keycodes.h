// The host key codes and modifier bits the keymap takes: SDL2's published values (SDL_Keycode,
// SDL_Keymod), written out so that the keymap needs no SDL. The SDL host passes SDL's own
// codes (host_sdl.cpp checks that they are these); the page translates its key events into them.
#pragma once

#include <cstdint>

namespace hostkey {
constexpr int32_t scancode_mask = 1 << 30;   // keys without a character: their scan code | this
constexpr int32_t from_scancode(int32_t scancode) { return scancode | scancode_mask; }

constexpr int32_t return_ = '\r', escape = 27, backspace = 8, tab = 9, space = ' ', delete_ = 127;
constexpr int32_t f1 = from_scancode(58), f10 = from_scancode(67);
constexpr int32_t insert = from_scancode(73), home = from_scancode(74), pageup = from_scancode(75);
constexpr int32_t end = from_scancode(77), pagedown = from_scancode(78);
constexpr int32_t right = from_scancode(79), left = from_scancode(80), down = from_scancode(81), up = from_scancode(82);
constexpr int32_t kp_divide = from_scancode(84), kp_multiply = from_scancode(85), kp_minus = from_scancode(86),
                  kp_plus = from_scancode(87), kp_enter = from_scancode(88);
constexpr int32_t kp_1 = from_scancode(89), kp_2 = from_scancode(90), kp_3 = from_scancode(91),
                  kp_4 = from_scancode(92), kp_5 = from_scancode(93), kp_6 = from_scancode(94),
                  kp_7 = from_scancode(95), kp_8 = from_scancode(96), kp_9 = from_scancode(97),
                  kp_0 = from_scancode(98), kp_period = from_scancode(99);

constexpr uint16_t mod_lshift = 0x0001, mod_rshift = 0x0002, mod_lctrl = 0x0040, mod_rctrl = 0x0080,
                   mod_lalt = 0x0100, mod_ralt = 0x0200, mod_num = 0x1000, mod_caps = 0x2000,
                   mod_scroll = 0x8000;
constexpr uint16_t mod_shift = mod_lshift | mod_rshift, mod_ctrl = mod_lctrl | mod_rctrl,
                   mod_alt = mod_lalt | mod_ralt;
}  // namespace hostkey
