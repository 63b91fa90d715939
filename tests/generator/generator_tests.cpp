#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "generator/generator.h"
#include "tests/support/fm_register_file.h"
#include "machine/clock.h"
#include "machine/fm_device.h"
#include "machine/line_out.h"
#include "machine/ports.h"
#include "runtime/delay.h"
#include "tests/support/resets.h"

namespace {

class ToneInit : public ::testing::Test {
 protected:
  void SetUp() override { program_test::reset_program(); }
  void TearDown() override { port_reset(); }
};

TEST(GeneratorState, FnumPerHzIsTheSinglePrecisionQuotient) {
  const float quotient = GeneratorState{}.fnum_per_hz;
  uint32_t bits = 0;
  std::memcpy(&bits, &quotient, sizeof bits);   // the float's bits (std::bit_cast where libc++ has it)
  EXPECT_EQ(bits, 0x3FA7DAC3u);
  static_assert(std::is_same_v<decltype(GeneratorState::fnum_per_hz), float>);
  static_assert(std::is_same_v<decltype(GeneratorState::cur_fnum), int16_t>);
}

TEST(GeneratorState, DisplayedFrequency) {
  struct Case { int16_t fnum; float factor; float hz; };
  const Case cases[] = {{577, 1.0f, 440.0f}, {577, 0.5f, 220.0f}, {1, 32.0f, 24.402081f},
                        {1000, 32.0f, 24402.08f}, {0, 1.0f, 0.0f}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(gen_display_hz(c.fnum, c.factor), c.hz) << c.fnum << " x " << c.factor;
}

TEST(GeneratorState, FnumOfAFrequencyTruncatesTheExactProduct) {
  struct Case { float hz; int16_t fnum; };
  // 440 * 1.3113635778 = 576.99997: a product rounded to single precision would give 577
  const Case cases[] = {{440.0f, 576}, {441.0f, 578}, {0.0f, 0}, {765.0f, 1003}, {1.0f, 1}};
  for (const Case& c : cases) EXPECT_EQ(gen_fnum_of_hz(c.hz), c.fnum) << c.hz;
}

void expect_tone_registers() {
  EXPECT_EQ(fm_regs.reg[0xA0], 577 & 0xFF);
  EXPECT_EQ(fm_regs.reg[0xB0], (2 << 2) | (577 >> 8)) << "block 2, keyed off";
  EXPECT_EQ(fm_regs.reg[0xC0], 0x01) << "feedback 0, both operators sound";
  for (int op : {0x00, 0x03}) {
    EXPECT_EQ(fm_regs.reg[0x20 + op], 0x24);
    EXPECT_EQ(fm_regs.reg[0x40 + op], 0x00);
    EXPECT_EQ(fm_regs.reg[0x60 + op], 0xF0);
    EXPECT_EQ(fm_regs.reg[0x80 + op], 0x0F);
    EXPECT_EQ(fm_regs.reg[0xE0 + op], 0x00);
  }
  EXPECT_EQ(fm_regs.reg[0x01], 0x20) << "waveform select on";
  EXPECT_EQ(fm_regs.reg[0xBD], 0xC0);
}

TEST_F(ToneInit, LeavesChannelOneAt577Block2KeyedOff) {
  fm_regs_attach();
  tone_init();
  expect_tone_registers();
  // Channel 2 got the default voice
  EXPECT_EQ(fm_regs.reg[0x21], 0x01);
  EXPECT_EQ(fm_regs.reg[0x44], 0x00);
  EXPECT_EQ(std::memcmp(&gen.tone_voice[0], "SBI", 4), 0);
  EXPECT_EQ(gen.tone_voice[fm_voice_mod_char], 0x24);
  EXPECT_EQ(gen.tone_voice[fm_voice_feedback], 0);
}

TEST_F(ToneInit, WithoutAChipCompletesTheSame) {
  // Given one start-up with a chip
  fm_regs_attach();
  tone_init();
  const auto shadow_with_chip = fm_shadow;
  const FmVoice voice_with_chip = gen.tone_voice;
  // When the start-up runs again with nothing on the bus
  port_reset();
  fm_shadow_reset();
  gen_reset();
  tone_init();
  // Then the driver holds the same registers; only the default voice's name bytes are missing
  EXPECT_EQ(fm_shadow, shadow_with_chip);
  EXPECT_EQ(fm_default_voice, FmVoice{});
  for (size_t i = fm_voice_mod_char; i <= fm_voice_feedback; ++i)
    EXPECT_EQ(gen.tone_voice[i], voice_with_chip[i]) << "byte " << i;
  EXPECT_EQ(gen.tone_voice[0], 0);
}

// Through the emulated chip: the line output after start-up, and once the tone is keyed on.
TEST_F(ToneInit, TheChipStaysSilentUntilKeyOnThenPlaysTheToneAtFullLevel) {
  fm_device_attach();
  tone_init();
  delay(50);
  line_render_to_now();
  std::vector<int16_t> line(line_rendered());
  line_read(0, line.data(), line.size());
  EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](int16_t s) { return s == 0; }));

  fm_key_on(tone_channel);
  const uint64_t on = line_rendered();
  delay(1000);
  line_render_to_now();
  line.assign(line_rendered() - on, 0);
  line_read(on, line.data(), line.size());
  int rising = 0;
  for (size_t i = 1; i < line.size(); ++i) rising += line[i - 1] < 0 && line[i] >= 0;
  // 577 * 49716 Hz * 2^(2 - 20) * multiple 4 = 437.6 Hz; the display's model says 440.0
  EXPECT_NEAR(rising, 437.6, 1.5);
  EXPECT_EQ(*std::max_element(line.begin(), line.end()), 8168);
  fm_device_detach();
}

}  // namespace
