// Host key -> PC key, as the AT BIOS's keyboard service (interrupt 0x16, function 0) delivers
// keys: a character code with the key's scan code, or 0 with a scan code for keys that have no
// character. Scan codes are those of scan code set 1, which the BIOS reports; the characters
// are those of the US layout. Combinations that only the enhanced service (function 0x10)
// reports, such as Ctrl+Up or Alt+Backspace, give no key: the DOS console never saw them.
#include "host/host_keymap.h"

#include "host/host_keycodes.h"

namespace {

struct Mods {
  bool shift, ctrl, alt, caps, num;
};

Mods mods_from(uint16_t sdl_mod) {
  return {(sdl_mod & hostkey::mod_shift) != 0, (sdl_mod & hostkey::mod_ctrl) != 0, (sdl_mod & hostkey::mod_alt) != 0,
          (sdl_mod & hostkey::mod_caps) != 0, (sdl_mod & hostkey::mod_num) != 0};
}

// The character keys of the US layout (their key code is the unshifted character),
// with the character Shift gives and the key's scan code.
struct CharKey {
  char normal, shifted;
  uint8_t scan;
};
constexpr CharKey char_keys[] = {
    {'1', '!', 0x02}, {'2', '@', 0x03}, {'3', '#', 0x04},  {'4', '$', 0x05},  {'5', '%', 0x06},
    {'6', '^', 0x07}, {'7', '&', 0x08}, {'8', '*', 0x09},  {'9', '(', 0x0A},  {'0', ')', 0x0B},
    {'-', '_', 0x0C}, {'=', '+', 0x0D}, {'q', 'Q', 0x10},  {'w', 'W', 0x11},  {'e', 'E', 0x12},
    {'r', 'R', 0x13}, {'t', 'T', 0x14}, {'y', 'Y', 0x15},  {'u', 'U', 0x16},  {'i', 'I', 0x17},
    {'o', 'O', 0x18}, {'p', 'P', 0x19}, {'[', '{', 0x1A},  {']', '}', 0x1B},  {'a', 'A', 0x1E},
    {'s', 'S', 0x1F}, {'d', 'D', 0x20}, {'f', 'F', 0x21},  {'g', 'G', 0x22},  {'h', 'H', 0x23},
    {'j', 'J', 0x24}, {'k', 'K', 0x25}, {'l', 'L', 0x26},  {';', ':', 0x27},  {'\'', '"', 0x28},
    {'`', '~', 0x29}, {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D},  {'c', 'C', 0x2E},
    {'v', 'V', 0x2F}, {'b', 'B', 0x30}, {'n', 'N', 0x31},  {'m', 'M', 0x32},  {',', '<', 0x33},
    {'.', '>', 0x34}, {'/', '?', 0x35},
};

// Ctrl with a non-letter character key: the control characters the BIOS gives.
struct CtrlChar {
  char normal;
  uint8_t ascii;
};
constexpr CtrlChar ctrl_chars[] = {
    {'[', 0x1B}, {']', 0x1D}, {'\\', 0x1C}, {'-', 0x1F}, {'6', 0x1E}, {'2', 0x00},
};

// Alt with the top row: scan codes 0x78 (Alt-1) to 0x81 (Alt-0), 0x82 (Alt--), 0x83 (Alt-=).
constexpr char alt_row[] = "1234567890-=";

// The grey cursor and editing keys: scan code alone, and with Ctrl (0 = none on the AT).
struct EditKey {
  int32_t keycode;
  uint8_t scan, ctrl_scan;
};
constexpr EditKey edit_keys[] = {
    {hostkey::home, 0x47, 0x77},  {hostkey::up, 0x48, 0},       {hostkey::pageup, 0x49, 0x84},
    {hostkey::left, 0x4B, 0x73},  {hostkey::right, 0x4D, 0x74}, {hostkey::end, 0x4F, 0x75},
    {hostkey::down, 0x50, 0},     {hostkey::pagedown, 0x51, 0x76}, {hostkey::insert, 0x52, 0},
    {hostkey::delete_, 0x53, 0},
};

// The numeric keypad: a digit with Num Lock (Shift inverts it), else the editing key that
// shares its scan code (the centre key gives none then).
struct PadKey {
  int32_t keycode;
  char digit;
  uint8_t scan, ctrl_scan;
};
constexpr PadKey pad_keys[] = {
    {hostkey::kp_7, '7', 0x47, 0x77}, {hostkey::kp_8, '8', 0x48, 0},    {hostkey::kp_9, '9', 0x49, 0x84},
    {hostkey::kp_4, '4', 0x4B, 0x73}, {hostkey::kp_5, '5', 0x4C, 0},    {hostkey::kp_6, '6', 0x4D, 0x74},
    {hostkey::kp_1, '1', 0x4F, 0x75}, {hostkey::kp_2, '2', 0x50, 0},    {hostkey::kp_3, '3', 0x51, 0x76},
    {hostkey::kp_0, '0', 0x52, 0},    {hostkey::kp_period, '.', 0x53, 0},
};

// Keys that give the same character whatever Shift does, and none with Ctrl or Alt.
struct PlainKey {
  int32_t keycode;
  uint8_t ascii, scan;
};
constexpr PlainKey pad_operators[] = {
    {hostkey::kp_divide, '/', 0x35}, {hostkey::kp_multiply, '*', 0x37},
    {hostkey::kp_minus, '-', 0x4A},  {hostkey::kp_plus, '+', 0x4E},
};

constexpr uint8_t scan_esc = 0x01, scan_backspace = 0x0E, scan_tab = 0x0F, scan_enter = 0x1C,
                  scan_space = 0x39;
// F1 0x3B..F10 0x44; Shift 0x54.., Ctrl 0x5E.., Alt 0x68..
constexpr uint8_t scan_f1 = 0x3B, scan_shift_f1 = 0x54, scan_ctrl_f1 = 0x5E, scan_alt_f1 = 0x68;

bool give(uint8_t ascii, uint8_t scan, PcKey* key) {
  *key = {ascii, scan};
  return true;
}

bool map_letter(char letter, uint8_t scan, Mods m, PcKey* key) {
  if (m.alt) return give(0, scan, key);
  if (m.ctrl) return give(static_cast<uint8_t>(letter - 'a' + 1), scan, key);
  bool upper = m.shift != m.caps;
  return give(static_cast<uint8_t>(upper ? letter - 'a' + 'A' : letter), scan, key);
}

bool map_char_key(const CharKey& k, Mods m, PcKey* key) {
  if (k.normal >= 'a' && k.normal <= 'z') return map_letter(k.normal, k.scan, m, key);
  if (m.alt) {
    for (int i = 0; alt_row[i] != '\0'; ++i)
      if (alt_row[i] == k.normal) return give(0, static_cast<uint8_t>(0x78 + i), key);
    return false;
  }
  if (m.ctrl) {
    for (const CtrlChar& c : ctrl_chars)
      if (c.normal == k.normal) return give(c.ascii, k.scan, key);
    return false;
  }
  return give(static_cast<uint8_t>(m.shift ? k.shifted : k.normal), k.scan, key);
}

bool map_function_key(int n, Mods m, PcKey* key) {  // n: 0 for F1 .. 9 for F10
  uint8_t base = m.alt ? scan_alt_f1 : m.ctrl ? scan_ctrl_f1 : m.shift ? scan_shift_f1 : scan_f1;
  return give(0, static_cast<uint8_t>(base + n), key);
}

bool map_edit_key(uint8_t scan, uint8_t ctrl_scan, Mods m, PcKey* key) {
  if (m.alt) return false;
  if (m.ctrl) return ctrl_scan != 0 && give(0, ctrl_scan, key);
  return give(0, scan, key);
}

bool map_pad_key(const PadKey& k, Mods m, PcKey* key) {
  if (m.alt) return false;  // Alt with the keypad composes a character code: not supported
  if (m.ctrl) return k.ctrl_scan != 0 && give(0, k.ctrl_scan, key);
  if (m.num != m.shift) return give(static_cast<uint8_t>(k.digit), k.scan, key);
  if (k.keycode == hostkey::kp_5) return false;
  return give(0, k.scan, key);
}

bool is_control_key(int32_t keycode) {
  return keycode == hostkey::return_ || keycode == hostkey::kp_enter || keycode == hostkey::escape ||
         keycode == hostkey::backspace || keycode == hostkey::tab || keycode == hostkey::space;
}

// Enter, Esc, Backspace, Tab, Space.
bool map_control_key(int32_t keycode, Mods m, PcKey* key) {
  switch (keycode) {
    case hostkey::return_:
    case hostkey::kp_enter:
      if (m.alt) return false;
      return give(m.ctrl ? 0x0A : 0x0D, scan_enter, key);
    case hostkey::escape:
      return !m.alt && give(0x1B, scan_esc, key);
    case hostkey::backspace:
      if (m.alt) return false;
      return give(m.ctrl ? 0x7F : 0x08, scan_backspace, key);
    case hostkey::tab:
      if (m.alt || m.ctrl) return false;
      return give(m.shift ? 0x00 : 0x09, scan_tab, key);
    case hostkey::space:
      return give(' ', scan_space, key);
    default:
      return false;
  }
}

}  // namespace

bool host_map_key(int32_t sdl_keycode, uint16_t sdl_mod, PcKey* key) {
  Mods m = mods_from(sdl_mod);
  if (m.ctrl && m.alt) return false;  // the BIOS gives no key for Ctrl+Alt combinations
  if (is_control_key(sdl_keycode)) return map_control_key(sdl_keycode, m, key);
  for (const CharKey& k : char_keys)
    if (sdl_keycode == k.normal) return map_char_key(k, m, key);
  if (sdl_keycode >= hostkey::f1 && sdl_keycode <= hostkey::f10)
    return map_function_key(static_cast<int>(sdl_keycode - hostkey::f1), m, key);
  for (const EditKey& k : edit_keys)
    if (sdl_keycode == k.keycode) return map_edit_key(k.scan, k.ctrl_scan, m, key);
  for (const PadKey& k : pad_keys)
    if (sdl_keycode == k.keycode) return map_pad_key(k, m, key);
  for (const PlainKey& k : pad_operators)
    if (sdl_keycode == k.keycode) return !m.ctrl && !m.alt && give(k.ascii, k.scan, key);
  return false;
}
