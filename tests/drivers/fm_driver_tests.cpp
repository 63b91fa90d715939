// Golden traces of the FM driver's port accesses, recorded by a stand-in on 0x388/0x389.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "machine/clock.h"
#include "machine/ports.h"
#include "drivers/fm.h"

namespace {

struct Access {
  bool write;
  uint16_t port;
  uint8_t value;
  bool operator==(const Access&) const = default;
};

using RegisterWrite = std::pair<uint8_t, uint8_t>;

// Records every access; the status port answers with a timer 1 model: idle_status until the
// driver starts timer 1 (0x21 to register 0x04), running_status from then on.
struct Recorder {
  std::vector<Access> trace;
  // A data write carries no register number, so the last address written has to be remembered to
  // know which register it reaches.
  uint8_t selected = 0;
  bool timer_running = false;
  uint8_t idle_status = 0xFF;
  uint8_t running_status = 0xFF;
};

Recorder rec;

uint8_t recorder_read(uint16_t port) {
  const uint8_t value = port == fm_address_port
                            ? (rec.timer_running ? rec.running_status : rec.idle_status)
                            : 0xFF;
  rec.trace.push_back({false, port, value});
  return value;
}

void recorder_write(uint16_t port, uint8_t value) {
  rec.trace.push_back({true, port, value});
  if (port == fm_address_port) rec.selected = value;
  // Any other value written to register 0x04 stops the model. Detection ends with 0x60 and 0x80,
  // so the next detection starts from idle_status again without a new Recorder.
  if (port == fm_data_port && rec.selected == 0x04) rec.timer_running = value == 0x21;
}

// The register writes in the trace: each address write paired with the data write after it.
std::vector<RegisterWrite> register_writes() {
  std::vector<RegisterWrite> writes;
  // The address stays selected until the next address write, so several data writes in a row would
  // all be listed under the same register.
  uint8_t reg = 0;
  for (const Access& a : rec.trace) {
    if (!a.write) continue;
    if (a.port == fm_address_port) reg = a.value;
    else writes.push_back({reg, a.value});
  }
  return writes;
}

class FmDriver : public ::testing::Test {
 protected:
  // The shadow array and the recorder are global and outlive a test, so both are cleared here. The
  // ports are emptied before the recorder takes the two addresses from fm_address_port on.
  void SetUp() override {
    clock_init(true);
    port_reset();
    fm_shadow_reset();
    rec = Recorder{};
    port_register(fm_address_port, 2, recorder_read, recorder_write);
  }
  void TearDown() override { port_reset(); }
  // Drops only the accesses. The selected register and the timer state stay as the driver left
  // them.
  void forget_trace() { rec.trace.clear(); }
  // Channels count from 1, the shadow bytes from 0.
  uint8_t b0_shadow(int channel) const { return fm_shadow[fm_shadow_b0 + channel - 1]; }
};

TEST_F(FmDriver, WriteWaitsSevenAddressReadsAndThirtyFiveDataReads) {
  // When one register is written
  fm_write(0xA0, 0x41);
  // Then the address, 7 status reads, the value, 35 data-port reads, nothing else
  std::vector<Access> expected{{true, fm_address_port, 0xA0}};
  for (int i = 0; i < 7; ++i) expected.push_back({false, fm_address_port, 0xFF});
  expected.push_back({true, fm_data_port, 0x41});
  for (int i = 0; i < 35; ++i) expected.push_back({false, fm_data_port, 0xFF});
  EXPECT_EQ(rec.trace, expected);
}

// The tenths are whole: 19 / 10 gives 1, so 16 reads, and 9 gives none. 90 gives 9 * 16 = 144, the
// wait that detection uses. A negative n must not read at all.
TEST_F(FmDriver, DelayReadsTheStatusPortSixteenTimesPerTenth) {
  struct Case { int16_t n; size_t reads; };
  for (const Case c : {Case{90, 144}, Case{9, 0}, Case{19, 16}, Case{0, 0}, Case{-10, 0}}) {
    forget_trace();
    fm_delay(c.n);
    EXPECT_EQ(rec.trace.size(), c.reads) << "n = " << c.n;
    for (const Access& a : rec.trace) EXPECT_EQ(a, (Access{false, fm_address_port, 0xFF}));
  }
}

// Channels come in groups of three, and each group starts 8 above the one before. These are the
// first operators; the second one of a channel lies 3 higher, as 0x08 and 0x0B for channel 4.
TEST_F(FmDriver, OperatorOffsetsFollowTheChipsSlotLayout) {
  const uint8_t expected[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
  for (int16_t channel = 1; channel <= 9; ++channel)
    EXPECT_EQ(fm_op_offset(channel), expected[channel - 1]) << "channel " << channel;
}

// Only the top three bits count: before the timer runs they must be 0, afterwards exactly 0xC0. So
// 0x06 passes as 0 and 0xDF as 0xC0, while 0xE0 fails because it has one flag too many.
TEST_F(FmDriver, DetectionDependsOnBothStatusReads) {
  struct Case { uint8_t idle, running; int16_t found; const char* why; };
  const Case cases[] = {
      {0x00, 0xC0, 1, "a chip: no flags before, timer 1 and interrupt after"},
      {0x06, 0xDF, 1, "bits below 5 are not looked at"},
      {0xFF, 0xFF, 0, "an empty bus: the first status already shows flags"},
      {0x00, 0x00, 0, "the timer never fires"},
      {0x00, 0xE0, 0, "timer 2 must stay masked"},
      {0x00, 0x40, 0, "timer 1 without the interrupt flag"},
      {0x80, 0xC0, 0, "an interrupt pending before the timer ran"},
  };
  for (const Case& c : cases) {
    fm_shadow_reset();
    rec.idle_status = c.idle;
    rec.running_status = c.running;
    EXPECT_EQ(fm_detect(), c.found) << c.why;
    FmVoice zero{};
    // A successful row fills the default voice and a failed one must end with it zero, so a voice
    // left over from the row before would fail here.
    EXPECT_EQ(fm_default_voice == zero, c.found == 0) << c.why;
  }
}

// The register list leaves out the reads, so it fixes only the order of the writes. The trace
// length covers the waits as well: 7 * 44 + 1 + 144 + 1 = 454 accesses.
TEST_F(FmDriver, DetectionWritesTheTimerSequence) {
  rec.idle_status = 0x00;
  rec.running_status = 0xC0;
  fm_detect();
  const std::vector<RegisterWrite> expected{{0x01, 0x00}, {0x04, 0x60}, {0x04, 0x80}, {0x02, 0xFF},
                                            {0x04, 0x21}, {0x04, 0x60}, {0x04, 0x80}};
  EXPECT_EQ(register_writes(), expected);
  // 5 writes of 42 waits, the first status, 144 delay reads, the second status, 2 writes more
  EXPECT_EQ(rec.trace.size(), 7u * 44u + 1u + 144u + 1u);
}

TEST_F(FmDriver, SuccessfulDetectionFillsTheDefaultVoice) {
  rec.idle_status = 0x00;
  rec.running_status = 0xC0;
  ASSERT_EQ(fm_detect(), 1);
  FmVoice voice;
  // A non-zero fill shows up every byte the copy leaves out, including those that should come back
  // as zero.
  voice.fill(0xAA);
  fm_get_default_voice(voice);
  // Four bytes are compared, so the zero after "SBI" counts too. The name starts at 4 and takes 18
  // characters and a zero, which puts the operator bytes at 23.
  EXPECT_EQ(std::memcmp(&voice[0], "SBI", 4), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(&voice[4]), "SBFM Default Voice");
  const uint8_t operators[11] = {0x01, 0x11, 0x4F, 0x00, 0xF1, 0xF2, 0x53, 0x74, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&voice[23], operators, 11), 0);
  for (size_t i = 34; i < fm_voice_size; ++i) EXPECT_EQ(voice[i], 0) << "byte " << i;
}

TEST_F(FmDriver, DetectionOnAnEmptyBusFailsAndKeepsTheVoiceZero) {
  port_reset();   // nothing on 0x388/0x389: every read is 0xFF
  EXPECT_EQ(fm_detect(), 0);
  EXPECT_EQ(fm_default_voice, FmVoice{});
}

TEST_F(FmDriver, ResetSilencesEveryChannelAndLoadsTheDefaultVoice) {
  rec.idle_status = 0x00;
  rec.running_status = 0xC0;
  fm_detect();
  // Junk in every shadow byte proves that the reset rewrites the whole array. Detection has to run
  // first, since it fills the default voice that the reset loads.
  fm_shadow.fill(0x77);
  forget_trace();
  fm_reset();
  const std::vector<RegisterWrite> w = register_writes();
  // Three global registers, three clears for each of nine channels, then eleven writes for each
  // voice: 3 + 27 + 99 = 129.
  ASSERT_EQ(w.size(), 3u + 9u * 3u + 9u * 11u);
  EXPECT_EQ(w[0], RegisterWrite(0x01, 0x00));
  EXPECT_EQ(w[1], RegisterWrite(0xBD, 0xC0));
  EXPECT_EQ(w[2], RegisterWrite(0x08, 0x00));
  for (int n = 0; n < 9; ++n) {
    EXPECT_EQ(w[3 + 3 * n], RegisterWrite(0xA0 + n, 0));
    EXPECT_EQ(w[4 + 3 * n], RegisterWrite(0xB0 + n, 0));
    EXPECT_EQ(w[5 + 3 * n], RegisterWrite(0xC0 + n, 0));
  }
  // The last channel's voice: operators 0x12 and 0x15
  const std::vector<RegisterWrite> last(w.end() - 11, w.end());
  const std::vector<RegisterWrite> expected_last{
      {0x01, 0x20}, {0x32, 0x01}, {0x35, 0x11}, {0x52, 0x4F}, {0x55, 0x00}, {0x72, 0xF1},
      {0x75, 0xF2}, {0x92, 0x53}, {0x95, 0x74}, {0xF2, 0x00}, {0xF5, 0x00}};
  EXPECT_EQ(last, expected_last);
  std::array<uint8_t, fm_shadow_size> shadow{};
  // Loading the voices writes 0x20 to register 0x01 nine times, yet its shadow stays 0. Only the
  // 0xBD byte differs from zero after a reset.
  shadow[fm_shadow_bd] = 0xC0;
  EXPECT_EQ(fm_shadow, shadow);
}

TEST_F(FmDriver, LoadVoiceWritesTenOperatorBytesAndNotFeedback) {
  FmVoice voice{};
  // Each byte holds its own index, so the expected list shows where it went: first and second
  // operator take turns. Byte 33 is set as well but must not appear among the writes.
  for (size_t i = 23; i <= 33; ++i) voice[i] = static_cast<uint8_t>(i);
  fm_load_voice(4, voice);   // operators 0x08 and 0x0B
  const std::vector<RegisterWrite> expected{
      {0x01, 0x20}, {0x28, 23}, {0x2B, 24}, {0x48, 25}, {0x4B, 26}, {0x68, 27},
      {0x6B, 28},   {0x88, 29}, {0x8B, 30}, {0xE8, 31}, {0xEB, 32}};
  EXPECT_EQ(register_writes(), expected);
  EXPECT_EQ(fm_shadow[fm_shadow_01], 0) << "the shadow of 0x01 is not updated";
}

// Only the low byte of the block is tested: 255 and -1 both become 0xFF and are refused, while 256
// becomes 0 and is written. Block 7 gives 0x21 | (7 << 2) = 0x3D. A refused block leaves the
// shadow at 0x29 and touches no port.
TEST_F(FmDriver, BlockEightOrMoreAsAByteIsIgnored) {
  struct Case { int16_t block; bool written; uint8_t b0; };
  const Case cases[] = {{8, false, 0x21}, {255, false, 0x21}, {-1, false, 0x21},
                        {7, true, 0x3D},  {0, true, 0x21},    {256, true, 0x21}};
  for (const Case& c : cases) {
    fm_shadow[fm_shadow_b0] = 0x21 | (2 << 2);   // keyed on, block 2, F-number high bits 1
    forget_trace();
    fm_set_block(1, c.block);
    const uint8_t b0 = c.written ? c.b0 : 0x29;
    EXPECT_EQ(b0_shadow(1), b0) << "block " << c.block;
    if (c.written)
      EXPECT_EQ(register_writes(), (std::vector<RegisterWrite>{{0xB0, b0}})) << "block " << c.block;
    else
      EXPECT_TRUE(rec.trace.empty()) << "block " << c.block;
  }
}

// Ten bits are split over two registers. 577 is 0x241: 0x41 goes to 0xA2, and the high bits 2 join
// key and block 0x28 to give 0x2A. 1024 wraps to 0, and -1 counts as 1023.
TEST_F(FmDriver, FnumKeepsKeyAndBlockAndDropsBitsAboveNine) {
  struct Case { int16_t fnum; uint8_t a0, b0; };
  const Case cases[] = {{1023, 0xFF, 0x2B}, {577, 0x41, 0x2A}, {0, 0x00, 0x28},
                        {1024, 0x00, 0x28}, {-1, 0xFF, 0x2B}};
  for (const Case& c : cases) {
    fm_shadow[fm_shadow_b0 + 2] = 0x20 | (2 << 2);   // channel 3 keyed on at block 2
    forget_trace();
    fm_set_fnum(3, c.fnum);
    EXPECT_EQ(register_writes(), (std::vector<RegisterWrite>{{0xA2, c.a0}, {0xB2, c.b0}}))
        << "fnum " << c.fnum;
  }
}

// Key-off sends 0 to the chip, but the shadow must lose only its key bit. 600 is 0x258, so the
// last write is block 2 (0x08) plus high bits 2, or 0x0A. Had the shadow been cleared as well, the
// block would be gone and 0x02 would come out.
TEST_F(FmDriver, KeyOffThenNewFnumStaysSilent) {
  fm_set_block(1, 2);
  fm_set_fnum(1, 577);
  fm_key_on(1);
  forget_trace();
  fm_key_off(1);
  fm_set_fnum(1, 600);
  // Then the chip got 0 at key-off, and the new pitch comes back with block and high bits only
  const std::vector<RegisterWrite> expected{{0xB0, 0x00}, {0xA0, 600 & 0xFF}, {0xB0, 0x0A}};
  EXPECT_EQ(register_writes(), expected);
  EXPECT_EQ(b0_shadow(1) & 0x20, 0);
}

// The reset clears block and F-number in the shadow, so key-on has only its own bit 0x20 to send.
// A caller must set the pitch again after a reset.
TEST_F(FmDriver, KeyOnRightAfterResetHasNoPitch) {
  fm_reset();
  forget_trace();
  fm_key_on(1);
  EXPECT_EQ(register_writes(), (std::vector<RegisterWrite>{{0xB0, 0x20}}));
}

// Each setter must keep the other's bits, which it can only take from the shadow. Connection 3
// gives 1; feedback 9 is cut to 1 and shifted, giving 0x03; feedback 7 gives 0x0F; connection 2
// clears bit 0 and leaves 0x0E.
TEST_F(FmDriver, FeedbackAndConnectionShareTheirRegister) {
  fm_set_connection(2, 3);   // low bit only
  fm_set_feedback(2, 9);     // low three bits only
  fm_set_feedback(2, 7);
  fm_set_connection(2, 2);
  const std::vector<RegisterWrite> expected{{0xC1, 0x01}, {0xC1, 0x03}, {0xC1, 0x0F}, {0xC1, 0x0E}};
  EXPECT_EQ(register_writes(), expected);
}

// The level fills the low six bits, and the top two keep their value. 0x4F at level 63 becomes
// 0x40 | 0x3F = 0x7F. 0 picks the first level, 1 the second, 2 both.
TEST_F(FmDriver, VoiceLevelChangesOnlyTheChosenTotalLevels) {
  struct Case { int16_t which, level; uint8_t mod, car; };
  const Case cases[] = {
      {1, 64, 0x4F, 0x80},   // 64 AND 0x3F is 0; the key-scale bits stay
      {0, 63, 0x7F, 0x85},
      {2, 10, 0x4A, 0x8A},
      {3, 10, 0x4F, 0x85},   // any other value changes nothing
      {-1, 10, 0x4F, 0x85},
  };
  for (const Case& c : cases) {
    FmVoice voice{};
    voice[fm_voice_mod_level] = 0x4F;
    voice[fm_voice_car_level] = 0x85;
    fm_voice_set_level(voice, c.which, c.level);
    EXPECT_EQ(voice[fm_voice_mod_level], c.mod) << "which " << c.which;
    EXPECT_EQ(voice[fm_voice_car_level], c.car) << "which " << c.which;
    // Only the voice record changes. The chip hears nothing of it until the voice is loaded.
    EXPECT_TRUE(rec.trace.empty());
  }
}

}  // namespace
