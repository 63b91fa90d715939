// The DSP access routines against scripted ports, and the DSP stand-in device on its own.
#include <gtest/gtest.h>

#include <vector>

#include "machine/clock.h"
#include "machine/dsp_device.h"
#include "machine/ports.h"
#include "drivers/dsp.h"
#include "tests/support/resets.h"

namespace {

// The card's documented figures, pinned here as numbers: a direct conversion's sample is ready
// 45 us after its command, and a wait on a DSP that does not answer gives up after 4096 us of
// clock time (4096 status reads on the virtual clock, 1 us each).
constexpr uint64_t conversion_us = 45;
constexpr uint64_t give_up_us = 4096;

// ---- The access routines against a scripted DSP ------------------------------------------

struct ScriptedDsp {
  int busy_reads = 0;          // reads of 0x22C that show busy before it takes a byte
  int ready_after = 0;         // reads of 0x22E that show nothing waiting before a byte does
  uint8_t data = 0;
  int write_status_reads = 0, read_status_reads = 0, data_reads = 0;
  std::vector<uint8_t> written;
};

ScriptedDsp scripted;

uint8_t scripted_read(uint16_t port) {
  if (port == dsp_write_port)
    return ++scripted.write_status_reads <= scripted.busy_reads ? 0xFF : 0x7F;
  if (port == dsp_read_status_port)
    return ++scripted.read_status_reads <= scripted.ready_after ? 0x7F : 0xFF;
  if (port == dsp_data_port) {
    ++scripted.data_reads;
    return scripted.data;
  }
  return 0xFF;
}

void scripted_write(uint16_t port, uint8_t value) {
  if (port == dsp_write_port) scripted.written.push_back(value);
}

class DspAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    program_test::reset_program();
    scripted = ScriptedDsp{};
    port_register(0x22A, 5, scripted_read, scripted_write);
  }
  void TearDown() override { port_reset(); }
};

TEST_F(DspAccess, WriteSendsOnlyTheLowByteOnceTheBufferIsFree) {
  struct Case { uint16_t value; int busy_reads; uint8_t sent; };
  for (const Case c : {Case{0x20, 0, 0x20}, Case{0x1A5, 0, 0xA5}, Case{0xFF20, 3, 0x20}}) {
    scripted = ScriptedDsp{};
    scripted.busy_reads = c.busy_reads;
    dsp_write(c.value);
    EXPECT_EQ(scripted.written, std::vector<uint8_t>{c.sent}) << c.value;
    EXPECT_EQ(scripted.write_status_reads, c.busy_reads + 1) << c.value;
    EXPECT_FALSE(dsp_no_answer());
  }
}

TEST_F(DspAccess, ReadTakesAWaitingByteWithoutWaitingFurther) {
  scripted.data = 0xC3;
  EXPECT_EQ(dsp_read(), 0xC3);
  EXPECT_EQ(scripted.read_status_reads, 1);
  EXPECT_EQ(scripted.data_reads, 1);
}

TEST_F(DspAccess, ReadPollsUntilAByteWaits) {
  scripted.ready_after = 40;
  scripted.data = 7;
  EXPECT_EQ(dsp_read(), 7);
  EXPECT_EQ(scripted.read_status_reads, 41);
  EXPECT_FALSE(dsp_no_answer());
}

TEST_F(DspAccess, ADspThatNeverDeliversReadsAsSilenceAfterABoundedWait) {
  scripted.ready_after = 1 << 30;
  scripted.data = 0;
  const uint64_t start_us = clock_us();
  EXPECT_EQ(dsp_read(), dsp_silent_level);
  EXPECT_TRUE(dsp_no_answer());
  EXPECT_EQ(clock_us() - start_us, give_up_us);
  EXPECT_EQ(scripted.read_status_reads, static_cast<int>(give_up_us / port_access_us));
  EXPECT_EQ(scripted.data_reads, 0);
}

TEST_F(DspAccess, NoCardOnTheBusGivesUpAndReportsSilence) {
  port_reset();   // the whole range reads 0xFF: busy forever, and "byte waiting" forever
  const uint64_t start_us = clock_us();
  dsp_write(dsp_direct_adc);
  EXPECT_TRUE(dsp_no_answer());
  EXPECT_EQ(dsp_read(), dsp_silent_level) << "not the bus's 0xFF";
  EXPECT_TRUE(dsp_no_answer());
  EXPECT_LE(clock_us() - start_us, give_up_us + port_access_us);
}

TEST_F(DspAccess, AnAnswerAfterAMissedOneIsTakenAgain) {
  scripted.busy_reads = give_up_us / port_access_us;   // the first write gives up
  dsp_write(dsp_direct_adc);
  ASSERT_TRUE(dsp_no_answer());
  dsp_write(dsp_direct_adc);              // the DSP is free by now
  scripted.data = 99;
  EXPECT_EQ(dsp_read(), 99);
  EXPECT_FALSE(dsp_no_answer());
}

// ---- The device ------------------------------------------------------------------------

struct FakeLine {
  int16_t sample = 0;
  std::vector<uint64_t> asked_us;
};

FakeLine fake_line;

int16_t fake_line_input(uint64_t clock_us) {
  fake_line.asked_us.push_back(clock_us);
  return fake_line.sample;
}

class DspDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    program_test::reset_program();
    fake_line = FakeLine{};
    dsp_device_attach(fake_line_input);
  }
  void TearDown() override {
    dsp_device_detach();
    port_reset();
  }
  static bool busy() { return inportb(dsp_write_port) & 0x80; }
  static bool ready() { return inportb(dsp_read_status_port) & 0x80; }
};

TEST_F(DspDevice, ConvertsLineSamplesToUnsignedBytes) {
  struct Case { int16_t line; uint16_t byte; };
  const Case cases[] = {{0, 128},    {-1, 127},  {255, 128},  {256, 129},   {26112, 230},
                        {32767, 255}, {-32768, 0}, {-32512, 1}, {-256, 127}};
  for (const Case& c : cases) {
    fake_line.sample = c.line;
    dsp_write(dsp_direct_adc);
    EXPECT_EQ(dsp_read(), c.byte) << "line " << c.line;
  }
}

TEST_F(DspDevice, ConversionKeepsTheDspBusyUntilTheSampleIsReady) {
  EXPECT_FALSE(busy());
  EXPECT_FALSE(ready());
  outportb(dsp_write_port, 0x20);
  const uint64_t command_us = clock_us();
  ASSERT_EQ(fake_line.asked_us, std::vector<uint64_t>{command_us}) << "sampled at the command";
  // Each status read reaches the device port_access_us after the one before
  clock_advance_us(conversion_us - 3 * port_access_us);
  EXPECT_TRUE(busy()) << "2 us before the sample is due";
  EXPECT_FALSE(ready()) << "1 us before";
  EXPECT_FALSE(busy()) << "when due";
  EXPECT_TRUE(ready()) << "1 us after";
  inportb(dsp_data_port);
  EXPECT_FALSE(ready()) << "taken by the data read";
}

TEST_F(DspDevice, ADirectConversionCostsAboutItsConversionTime) {
  const uint64_t start_us = clock_us();
  for (int i = 0; i < 100; ++i) {
    dsp_write(dsp_direct_adc);
    dsp_read();
  }
  const uint64_t per_sample_us = (clock_us() - start_us) / 100;
  EXPECT_GE(per_sample_us, conversion_us);
  EXPECT_LE(per_sample_us, conversion_us + 5 * port_access_us);
}

TEST_F(DspDevice, OtherCommandsAreIgnored) {
  for (uint8_t command : {0xD1, 0xE1, 0x40, 0x10, 0x21}) {
    outportb(dsp_write_port, command);
    EXPECT_FALSE(busy()) << int(command);
    EXPECT_FALSE(ready()) << int(command);
  }
  EXPECT_TRUE(fake_line.asked_us.empty());
}

TEST_F(DspDevice, DetachedItReadsAsAnEmptyBus) {
  dsp_device_detach();
  for (uint16_t port : {0x22A, 0x22C, 0x22E}) EXPECT_EQ(inportb(port), 0xFF);
}

}  // namespace
