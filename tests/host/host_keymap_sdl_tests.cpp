/*
 * Checks host_map_key, which turns an SDL keycode and modifier mask into the ASCII and scan code
 * pair of a PC key, or reports that there is none. Tables of KeyCase rows, grouped by kind of key,
 * all feed one parameterized test. A separate sweep over the printable keycodes then catches
 * duplicate or missing characters that hand-picked rows would not show. The calls need just SDL's
 * constants, so no window is opened.
 */
#include <gtest/gtest.h>

#include "tests/support/test_case_name.h"

#include <cctype>
#include <string>

#include <SDL_keycode.h>

#include <map>
#include <string>

#include "host/host_keymap.h"

namespace {


// A row with ascii 0 and gives true is an extended key, told apart by its scan code alone: F1 is 0
// and 0x3B. When gives is false the last two fields are never compared.
struct KeyCase {
  const char* what;
  int32_t keycode;
  uint16_t mod;
  bool gives;
  uint8_t ascii, scan;
};

class HostKeymap : public ::testing::TestWithParam<KeyCase> {};

TEST_P(HostKeymap, GivesTheBiosKey) {
  const KeyCase& c = GetParam();
  // No row expects 0xEE, so a call that returns true but leaves a field unwritten fails below.
  PcKey key{0xEE, 0xEE};
  bool gives = host_map_key(c.keycode, c.mod, &key);
  ASSERT_EQ(gives, c.gives) << c.what;
  if (!c.gives) return;
  EXPECT_EQ(key.ascii, c.ascii) << c.what;
  EXPECT_EQ(key.scan, c.scan) << c.what;
}

// SDL has separate bits for the left and right keys, so both sides need rows of their own. caps
// and num are lock states, not held keys.
constexpr uint16_t shift = KMOD_LSHIFT, rshift = KMOD_RSHIFT, ctrl = KMOD_LCTRL, alt = KMOD_LALT,
                   altgr = KMOD_RALT, caps = KMOD_CAPS, num = KMOD_NUM;

// The scan code stays 0x1E for a, Shift a and Ctrl a; only the ASCII half changes. Ctrl gives the
// letter's place in the alphabet and overrides Shift.
INSTANTIATE_TEST_SUITE_P(Letters, HostKeymap, ::testing::Values(
    KeyCase{"a", SDLK_a, 0, true, 'a', 0x1E},
    KeyCase{"Shift a", SDLK_a, shift, true, 'A', 0x1E},
    KeyCase{"right Shift q", SDLK_q, rshift, true, 'Q', 0x10},
    KeyCase{"Caps Lock m", SDLK_m, caps, true, 'M', 0x32},
    KeyCase{"Caps Lock with Shift undoes it", SDLK_m, caps | shift, true, 'm', 0x32},
    KeyCase{"Ctrl a is 1", SDLK_a, ctrl, true, 1, 0x1E},
    KeyCase{"Ctrl z is 26", SDLK_z, ctrl, true, 26, 0x2C},
    KeyCase{"Ctrl Shift c is still 3", SDLK_c, ctrl | shift, true, 3, 0x2E},
    KeyCase{"Alt x is the extended 0x2D", SDLK_x, alt, true, 0, 0x2D},
    KeyCase{"right Alt counts as Alt", SDLK_x, altgr, true, 0, 0x2D},
    KeyCase{"Alt with Caps Lock is still extended", SDLK_p, alt | caps, true, 0, 0x19},
    KeyCase{"Ctrl Alt gives nothing", SDLK_x, ctrl | alt, false, 0, 0}),
    CaseName());

// Alt gives the top row its own scan codes, running on from 1 at 0x78 through 0 at 0x81 to = at
// 0x83. Ctrl 2 returns true with ASCII 0, which differs from no key.
INSTANTIATE_TEST_SUITE_P(DigitsAndPunctuation, HostKeymap, ::testing::Values(
    KeyCase{"1", SDLK_1, 0, true, '1', 0x02},
    KeyCase{"Shift 1", SDLK_1, shift, true, '!', 0x02},
    KeyCase{"Caps Lock leaves digits", SDLK_1, caps, true, '1', 0x02},
    KeyCase{"Shift 0", SDLK_0, shift, true, ')', 0x0B},
    KeyCase{"Alt 1", SDLK_1, alt, true, 0, 0x78},
    KeyCase{"Alt 0", SDLK_0, alt, true, 0, 0x81},
    KeyCase{"Alt -", SDLK_MINUS, alt, true, 0, 0x82},
    KeyCase{"Alt =", SDLK_EQUALS, alt, true, 0, 0x83},
    KeyCase{"Alt , gives nothing", SDLK_COMMA, alt, false, 0, 0},
    KeyCase{"back quote", SDLK_BACKQUOTE, 0, true, '`', 0x29},
    KeyCase{"Shift back quote", SDLK_BACKQUOTE, shift, true, '~', 0x29},
    KeyCase{"Shift quote", SDLK_QUOTE, shift, true, '"', 0x28},
    KeyCase{"Shift slash", SDLK_SLASH, shift, true, '?', 0x35},
    KeyCase{"backslash", SDLK_BACKSLASH, 0, true, '\\', 0x2B},
    KeyCase{"Ctrl [ is Esc's code", SDLK_LEFTBRACKET, ctrl, true, 0x1B, 0x1A},
    KeyCase{"Ctrl 2 is the null character", SDLK_2, ctrl, true, 0, 0x03},
    KeyCase{"Ctrl ; gives nothing", SDLK_SEMICOLON, ctrl, false, 0, 0}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(ControlKeys, HostKeymap, ::testing::Values(
    KeyCase{"Enter", SDLK_RETURN, 0, true, 0x0D, 0x1C},
    KeyCase{"Ctrl Enter", SDLK_RETURN, ctrl, true, 0x0A, 0x1C},
    KeyCase{"Alt Enter gives nothing", SDLK_RETURN, alt, false, 0, 0},
    KeyCase{"keypad Enter", SDLK_KP_ENTER, 0, true, 0x0D, 0x1C},
    KeyCase{"Esc", SDLK_ESCAPE, 0, true, 0x1B, 0x01},
    KeyCase{"Shift Esc", SDLK_ESCAPE, shift, true, 0x1B, 0x01},
    KeyCase{"Backspace", SDLK_BACKSPACE, 0, true, 0x08, 0x0E},
    KeyCase{"Ctrl Backspace", SDLK_BACKSPACE, ctrl, true, 0x7F, 0x0E},
    KeyCase{"Tab", SDLK_TAB, 0, true, 0x09, 0x0F},
    KeyCase{"Shift Tab", SDLK_TAB, shift, true, 0, 0x0F},
    KeyCase{"Space", SDLK_SPACE, 0, true, ' ', 0x39},
    KeyCase{"Shift Space", SDLK_SPACE, shift, true, ' ', 0x39}),
    CaseName());

// Shifted, Ctrl and Alt function keys follow in blocks of ten: F1 is 0x54, 0x5E and 0x68, so Ctrl
// F10 is 0x5E + 9 = 0x67.
INSTANTIATE_TEST_SUITE_P(ExtendedKeys, HostKeymap, ::testing::Values(
    KeyCase{"F1", SDLK_F1, 0, true, 0, 0x3B},
    KeyCase{"F10", SDLK_F10, 0, true, 0, 0x44},
    KeyCase{"Shift F1", SDLK_F1, shift, true, 0, 0x54},
    KeyCase{"Ctrl F10", SDLK_F10, ctrl, true, 0, 0x67},
    KeyCase{"Alt F2", SDLK_F2, alt, true, 0, 0x69},
    KeyCase{"F11 is not on the AT keyboard", SDLK_F11, 0, false, 0, 0},
    KeyCase{"Up", SDLK_UP, 0, true, 0, 0x48},
    KeyCase{"Home", SDLK_HOME, 0, true, 0, 0x47},
    KeyCase{"PgDn", SDLK_PAGEDOWN, 0, true, 0, 0x51},
    KeyCase{"Ins", SDLK_INSERT, 0, true, 0, 0x52},
    KeyCase{"Del", SDLK_DELETE, 0, true, 0, 0x53},
    KeyCase{"Shift Home is Home", SDLK_HOME, shift, true, 0, 0x47},
    KeyCase{"Ctrl Left", SDLK_LEFT, ctrl, true, 0, 0x73},
    KeyCase{"Ctrl PgUp", SDLK_PAGEUP, ctrl, true, 0, 0x84},
    KeyCase{"Ctrl Up gives nothing", SDLK_UP, ctrl, false, 0, 0},
    KeyCase{"Alt Up gives nothing", SDLK_UP, alt, false, 0, 0}),
    CaseName());

// Num Lock and Shift cancel each other, so the digit comes when exactly one is on; Ctrl wins over
// both.
INSTANTIATE_TEST_SUITE_P(Keypad, HostKeymap, ::testing::Values(
    KeyCase{"keypad 8 with Num Lock", SDLK_KP_8, num, true, '8', 0x48},
    KeyCase{"keypad 8 without is Up", SDLK_KP_8, 0, true, 0, 0x48},
    KeyCase{"Shift inverts Num Lock", SDLK_KP_8, num | shift, true, 0, 0x48},
    KeyCase{"Shift without Num Lock gives the digit", SDLK_KP_3, shift, true, '3', 0x51},
    KeyCase{"keypad 5 without Num Lock gives nothing", SDLK_KP_5, 0, false, 0, 0},
    KeyCase{"keypad point with Num Lock", SDLK_KP_PERIOD, num, true, '.', 0x53},
    KeyCase{"Ctrl keypad 7 is Ctrl Home", SDLK_KP_7, ctrl | num, true, 0, 0x77},
    KeyCase{"keypad plus", SDLK_KP_PLUS, 0, true, '+', 0x4E},
    KeyCase{"keypad divide", SDLK_KP_DIVIDE, num, true, '/', 0x35}),
    CaseName());

// A modifier's own press arrives with its bit already set in the mask, so these rows carry it too.
INSTANTIATE_TEST_SUITE_P(NoKey, HostKeymap, ::testing::Values(
    KeyCase{"Shift alone", SDLK_LSHIFT, shift, false, 0, 0},
    KeyCase{"Ctrl alone", SDLK_RCTRL, ctrl, false, 0, 0},
    KeyCase{"Alt alone", SDLK_LALT, alt, false, 0, 0},
    KeyCase{"Caps Lock", SDLK_CAPSLOCK, caps, false, 0, 0},
    KeyCase{"Scroll Lock", SDLK_SCROLLLOCK, 0, false, 0, 0},
    KeyCase{"Num Lock", SDLK_NUMLOCKCLEAR, num, false, 0, 0},
    KeyCase{"a key of another layout", 0xE9, 0, false, 0, 0},
    KeyCase{"F13", SDLK_F13, 0, false, 0, 0}),
    CaseName());

// Every printable character must come from exactly one key, with or without Shift, and each
// scan code must belong to one key: a slip in the table shows here as a character typed from
// two keys or not at all.
TEST(HostKeymapLayout, EveryPrintableCharacterHasExactlyOneKey) {
  std::map<int, int> sources;        // character -> how many key/Shift pairs give it
  std::map<int, int32_t> key_of_scan;
  // The range also holds codes such as 'A' and '!', which are shifted characters. If those were
  // mapped as keys, their characters would count twice.
  for (int32_t keycode = ' '; keycode < 127; ++keycode)
    for (uint16_t mod : {uint16_t{0}, shift}) {
      PcKey key{};
      if (!host_map_key(keycode, mod, &key)) continue;
      ++sources[key.ascii];
      // emplace keeps the first keycode stored for a scan code. '1' stores 0x02, then Shift 1
      // finds it again and passes because the keycode matches.
      auto [it, fresh] = key_of_scan.emplace(key.scan, keycode);
      EXPECT_TRUE(fresh || it->second == keycode)
          << "scan " << int(key.scan) << " from two keys";
    }
  // Space is left out because it comes both with and without Shift, a count of 2. A character no
  // key gives reads as 0 here and fails.
  for (int c = ' ' + 1; c < 127; ++c) EXPECT_EQ(sources[c], 1) << "character '" << char(c) << "'";
}

}  // namespace
