#include <gtest/gtest.h>

#include <string>

#include "dos/dos.h"
#include "dos/keyboard.h"
#include "machine/clock.h"
#include "runtime/session.h"

namespace {
class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_init(true);
    session_poll_reset();
    kbd_reset();
  }
  void TearDown() override { kbd_reset(); }
};

struct NamedCase { const char* name; uint8_t ascii; uint8_t scan; };

TEST(KeyNames, NamedKeysGiveTheirPcCodes) {
  const NamedCase cases[] = {
      {"Enter", 13, 0x1C}, {"Esc", 27, 0x01},    {"Backspace", 8, 0x0E}, {"Tab", 9, 0x0F},
      {"Space", 32, 0x39}, {"Up", 0, 0x48},      {"Down", 0, 0x50},      {"Left", 0, 0x4B},
      {"Right", 0, 0x4D},  {"Home", 0, 0x47},    {"End", 0, 0x4F},       {"PgUp", 0, 0x49},
      {"PgDn", 0, 0x51},   {"Ins", 0, 0x52},     {"Del", 0, 0x53},       {"F1", 0, 0x3B},
      {"F2", 0, 0x3C},     {"F9", 0, 0x43},      {"F10", 0, 0x44},       {"Alt-X", 0, 0x2D},
      {"Alt-A", 0, 0x1E},  {"Alt-Z", 0, 0x2C},   {"alt-x", 0, 0x2D},     {"Ctrl-A", 1, 0x1E},
      {"Ctrl-M", 13, 0x32}, {"Ctrl-Z", 26, 0x2C}, {"ENTER", 13, 0x1C},   {"esc", 27, 0x01},
  };
  for (const NamedCase& c : cases) {
    PcKey k{};
    ASSERT_TRUE(kbd_key_by_name(c.name, &k)) << c.name;
    EXPECT_EQ(k.ascii, c.ascii) << c.name;
    EXPECT_EQ(k.scan, c.scan) << c.name;
  }
}

TEST(KeyNames, CharactersGiveTheirUsKeyboardScanCodes) {
  const NamedCase cases[] = {
      {"a", 'a', 0x1E}, {"A", 'A', 0x1E}, {"q", 'q', 0x10}, {"m", 'm', 0x32}, {"z", 'z', 0x2C},
      {"1", '1', 0x02}, {"9", '9', 0x0A}, {"0", '0', 0x0B}, {"!", '!', 0x02}, {")", ')', 0x0B},
      {"-", '-', 0x0C}, {"+", '+', 0x0D}, {"[", '[', 0x1A}, {"}", '}', 0x1B}, {";", ';', 0x27},
      {"'", '\'', 0x28}, {"`", 0x60, 0x29}, {"~", '~', 0x29}, {"\\", '\\', 0x2B}, {",", ',', 0x33},
      {".", '.', 0x34}, {"/", '/', 0x35}, {"?", '?', 0x35}, {" ", ' ', 0x39}, {"#", '#', 0x04},
  };
  for (const NamedCase& c : cases) {
    PcKey k{};
    ASSERT_TRUE(kbd_key_by_name(c.name, &k)) << c.name;
    EXPECT_EQ(k.ascii, c.ascii) << c.name;
    EXPECT_EQ(k.scan, c.scan) << c.name;
  }
}

TEST(KeyNames, EveryPrintableCharacterHasAKey) {
  for (int c = 0x20; c <= 0x7E; ++c) {
    PcKey k = kbd_key_for_char(static_cast<char>(c));
    EXPECT_EQ(k.ascii, c);
    EXPECT_NE(k.scan, 0) << "character " << c;
  }
}

TEST(KeyNames, UnknownNamesAreRefused) {
  for (const char* name : {"", "Enter2", "F11", "F0", "Alt-1", "Alt-", "Ctrl-?", "Shift-A", "\x7f", "\x01", "PageUp"}) {
    PcKey k{};
    EXPECT_FALSE(kbd_key_by_name(name, &k)) << "'" << name << "'";
  }
}

TEST(KeyNames, ControlCharactersMapToTheirKeys) {
  EXPECT_EQ(kbd_key_for_char('\r').scan, 0x1C);
  EXPECT_EQ(kbd_key_for_char('\t').scan, 0x0F);
  EXPECT_EQ(kbd_key_for_char('\b').scan, 0x0E);
  EXPECT_EQ(kbd_key_for_char(27).scan, 0x01);
  EXPECT_EQ(kbd_key_for_char(3).scan, 0x2E);   // Ctrl-C
  EXPECT_EQ(kbd_key_for_char(0).scan, 0);
}

TEST_F(Keyboard, BufferHoldsFifteenKeysAndRefusesTheSixteenth) {
  for (int i = 0; i < kbd_buffer_keys; ++i) EXPECT_TRUE(kbd_push(kbd_key_for_char('a' + i)));
  EXPECT_TRUE(kbd_buffer_full());
  EXPECT_FALSE(kbd_push(kbd_key_for_char('z')));
  EXPECT_EQ(kbd_buffered(), 15);
  for (int i = 0; i < kbd_buffer_keys; ++i) EXPECT_EQ(getch(), 'a' + i);
  EXPECT_EQ(kbd_buffered(), 0);
}

TEST_F(Keyboard, BufferWrapsAroundItsRing) {
  for (int round = 0; round < 40; ++round) {
    ASSERT_TRUE(kbd_push(kbd_key_for_char('x')));
    ASSERT_TRUE(kbd_push(kbd_key_for_char('y')));
    EXPECT_EQ(getch(), 'x');
    EXPECT_EQ(getch(), 'y');
  }
  EXPECT_FALSE(kbhit());
}

TEST_F(Keyboard, ExtendedKeyArrivesAsZeroThenScanCode) {
  PcKey f1{}, a = kbd_key_for_char('a');
  ASSERT_TRUE(kbd_key_by_name("F1", &f1));
  kbd_push(f1);
  kbd_push(a);
  EXPECT_TRUE(kbhit());
  EXPECT_EQ(getch(), 0);
  EXPECT_TRUE(kbhit()) << "the scan code is still owed";
  EXPECT_EQ(getch(), 0x3B);
  EXPECT_EQ(getch(), 'a');
  EXPECT_FALSE(kbhit());
}

TEST_F(Keyboard, KbhitDoesNotRemoveTheKey) {
  kbd_push(kbd_key_for_char('q'));
  EXPECT_TRUE(kbhit());
  EXPECT_TRUE(kbhit());
  EXPECT_EQ(kbd_buffered(), 1);
}

TEST_F(Keyboard, BiosReadGivesScanInHighByte) {
  PcKey up{};
  kbd_key_by_name("Up", &up);
  kbd_push(kbd_key_for_char('A'));
  kbd_push(up);
  EXPECT_EQ(bios_key_read(), 0x1E41);
  EXPECT_EQ(bios_key_read(), 0x4800);
}

TEST_F(Keyboard, BiosPeekLeavesTheKeyAndReportsNoneWhenEmpty) {
  uint16_t key = 0;
  EXPECT_FALSE(bios_key_peek(&key));
  kbd_push(kbd_key_for_char('\r'));
  ASSERT_TRUE(bios_key_peek(&key));
  EXPECT_EQ(key, 0x1C0D);
  EXPECT_EQ(kbd_buffered(), 1);
}

TEST_F(Keyboard, LockKeysToggleTheirBitsOnly) {
  struct Case { uint8_t bit; int presses; uint8_t expected; };
  const Case cases[] = {{kbd_scroll_lock, 1, 0x10}, {kbd_scroll_lock, 2, 0x00},
                        {kbd_caps_lock, 1, 0x40},   {kbd_caps_lock, 3, 0x40}};
  for (const Case& c : cases) {
    kbd_reset();
    for (int i = 0; i < c.presses; ++i) kbd_toggle_lock(c.bit);
    EXPECT_EQ(bios_shift_state(), c.expected) << "bit " << int(c.bit) << " pressed " << c.presses;
  }
}

TEST_F(Keyboard, HeldShiftKeysAndLocksAreIndependent) {
  kbd_toggle_lock(kbd_caps_lock);
  kbd_set_shift_bits(kbd_left_shift | kbd_ctrl, true);
  EXPECT_EQ(bios_shift_state(), kbd_caps_lock | kbd_left_shift | kbd_ctrl);
  kbd_set_shift_bits(kbd_ctrl, false);
  kbd_set_lock(kbd_scroll_lock, true);
  kbd_set_lock(kbd_caps_lock, false);
  EXPECT_EQ(bios_shift_state(), kbd_scroll_lock | kbd_left_shift);
}

TEST_F(Keyboard, InsKeyFlipsTheInsertState) {
  PcKey ins{};
  kbd_key_by_name("Ins", &ins);
  kbd_push(ins);
  EXPECT_EQ(bios_shift_state() & kbd_insert, kbd_insert);
  kbd_push(ins);
  EXPECT_EQ(bios_shift_state() & kbd_insert, 0);
}

// ---- The BIOS keyboard service through int86 ------------------------------------------------
REGS call16(uint8_t function) {
  REGS in{}, out{};
  in.h.ah = function;
  in.x.flags = 0;
  int86(0x16, &in, &out);
  return out;
}

TEST_F(Keyboard, Int16Function1SetsZeroFlagOnlyWhenEmpty) {
  REGS r = call16(1);
  EXPECT_TRUE(r.x.flags & dos_zero_flag);
  PcKey pgdn{};
  kbd_key_by_name("PgDn", &pgdn);
  kbd_push(pgdn);
  r = call16(1);
  EXPECT_FALSE(r.x.flags & dos_zero_flag);
  EXPECT_EQ(r.h.ah, 0x51);
  EXPECT_EQ(kbd_buffered(), 1);
}

TEST_F(Keyboard, Int16Function0RemovesAndFunction2ReadsShiftState) {
  kbd_push(kbd_key_for_char(' '));
  REGS r = call16(0);
  EXPECT_EQ(r.h.ah, 0x39);
  EXPECT_EQ(r.h.al, ' ');
  EXPECT_EQ(kbd_buffered(), 0);
  kbd_toggle_lock(kbd_scroll_lock);
  EXPECT_EQ(call16(2).h.al, kbd_scroll_lock);
}

TEST_F(Keyboard, OtherInterruptsLeaveRegistersAlone) {
  REGS in{}, out{};
  in.x.ax = 0x1234;
  in.x.bx = 0x5678;
  EXPECT_EQ(int86(0x21, &in, &out), 0x1234);
  EXPECT_EQ(out.x.bx, 0x5678);
}

TEST_F(Keyboard, EveryReadIsAPollThatCostsClockTime) {
  uint64_t before = clock_us();
  kbhit();
  uint16_t key;
  bios_key_peek(&key);
  bios_shift_state();
  EXPECT_EQ(clock_us() - before, 3 * session_poll_cost_us);
}
}  // namespace
