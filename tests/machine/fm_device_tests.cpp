// The FM chip on its ports: the detection sequence and the timers, writes that render up to
// their own moment, and the recordings, which opl-render plays back to the same samples.
#include <gtest/gtest.h>

#include "tests/support/test_paths.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/opl_log.h"
#include "formats/wav.h"
#include "machine/fm_device.h"
#include "machine/line_out.h"

namespace {

uint64_t fake_now_us = 0;
uint64_t fake_clock() { return fake_now_us; }

std::string temp_path(const std::string& name) {
  return test_temp_path("fm_" + name);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

class FmDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_now_us = 0;
    fm_device_set_time_source(fake_clock);
    line_set_tap(nullptr);
    fm_device_reset();
  }
  void TearDown() override {
    fm_device_close_recordings();
    fm_device_set_time_source(nullptr);
  }

  // As on the bus: every access costs a microsecond before it reaches the device.
  void out(uint16_t port, uint8_t value) {
    fake_now_us += 1;
    fm_device_write(port, value);
  }
  uint8_t in(uint16_t port) {
    fake_now_us += 1;
    return fm_device_read(port);
  }
  // The driver's register write: the register, 7 status reads, the value, 35 data-port reads.
  void write(uint8_t reg, uint8_t value) {
    out(fm_address_port, reg);
    for (int i = 0; i < 7; i++) in(fm_address_port);
    out(fm_data_port, value);
    for (int i = 0; i < 35; i++) in(fm_data_port);
  }
  uint8_t status() { return in(fm_address_port); }
};

TEST_F(FmDevice, GivenTheDetectionSequenceWhenRunThenTheStatusGoesFromZeroToTimerOneExpired) {
  write(0x01, 0x00);
  write(0x04, 0x60);
  write(0x04, 0x80);
  const uint8_t first = status();
  write(0x02, 0xFF);
  write(0x04, 0x21);
  for (int i = 0; i < 144; i++) status();   // the driver's wait: 90 / 10 * 16 reads
  const uint8_t second = status();
  write(0x04, 0x60);
  write(0x04, 0x80);
  EXPECT_EQ(first & 0xE0, 0x00);
  EXPECT_EQ(second & 0xE0, 0xC0);
  EXPECT_EQ(status() & 0xE0, 0x00);
}

struct TimerCase {
  const char* name;
  uint8_t preset_reg, preset, control;
  uint64_t wait_us;
  uint8_t expected;
};

class FmTimers : public FmDevice, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(FmTimers, GivenATimerStartedWhenTheStatusIsReadLaterThenItsFlagShowsWhetherItExpired) {
  const TimerCase c = GetParam();
  fm_device_write(fm_address_port, c.preset_reg);
  fm_device_write(fm_data_port, c.preset);
  fm_device_write(fm_address_port, 0x04);
  fm_device_write(fm_data_port, c.control);
  fake_now_us += c.wait_us;
  EXPECT_EQ(fm_device_read(fm_address_port), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FmTimers, ::testing::Values(
    TimerCase{"t1_one_tick_early", 0x02, 0xFF, 0x21, 79, 0x00},
    TimerCase{"t1_one_tick", 0x02, 0xFF, 0x21, 80, 0xC0},
    TimerCase{"t1_full_count_early", 0x02, 0x00, 0x21, 20479, 0x00},
    TimerCase{"t1_full_count", 0x02, 0x00, 0x21, 20480, 0xC0},
    TimerCase{"t1_much_later", 0x02, 0xFF, 0x21, 10'000'000, 0xC0},
    TimerCase{"t1_masked", 0x02, 0xFF, 0x61, 1000, 0x00},
    TimerCase{"t1_not_started", 0x02, 0xFF, 0x20, 1000, 0x00},
    TimerCase{"t2_one_tick_early", 0x03, 0xFF, 0x42, 319, 0x00},
    TimerCase{"t2_one_tick", 0x03, 0xFF, 0x42, 320, 0xA0},
    TimerCase{"t2_ten_ticks", 0x03, 0xF6, 0x42, 3200, 0xA0},
    TimerCase{"t2_masked", 0x03, 0xFF, 0x22, 1000, 0x00},
    TimerCase{"t1_beside_t2", 0x02, 0xFF, 0x03, 320, 0xC0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FmDevice, GivenBothTimersWhenBothExpireThenBothFlagsAndTheInterruptBitShow) {
  write(0x02, 0xFF);
  write(0x03, 0xFF);
  write(0x04, 0x03);
  fake_now_us += 320;
  EXPECT_EQ(status(), 0xE0);
}

TEST_F(FmDevice, GivenAnExpiredTimerWhenTheFlagsAreResetThenTheyReturnOnlyAfterTheNextPeriod) {
  write(0x02, 0xFE);   // 160 us
  write(0x04, 0x21);
  fake_now_us += 200;
  ASSERT_EQ(status(), 0xC0);
  write(0x04, 0x80);
  EXPECT_EQ(status(), 0x00);
  fake_now_us += 80;     // the timer kept running: its next overflow comes at 320 us
  EXPECT_EQ(status(), 0xC0);
}

TEST_F(FmDevice, GivenAMaskedTimerWhenUnmaskedThenOnlyLaterOverflowsSetItsFlag) {
  write(0x02, 0xFF);
  write(0x04, 0x41);        // running, masked
  fake_now_us += 1000;
  EXPECT_EQ(status(), 0x00);
  write(0x04, 0x01);        // unmasked
  EXPECT_EQ(status(), 0x00);
  fake_now_us += 80;
  EXPECT_EQ(status(), 0xC0);
}

TEST_F(FmDevice, GivenTheDataPortWhenReadThenItReadsAsAnEmptyBus) {
  EXPECT_EQ(fm_device_read(fm_data_port), 0xFF);
}

TEST_F(FmDevice, GivenAKeyOnAtAClockTimeWhenWrittenThenTheLineIsRenderedUpToThatMoment) {
  for (auto [reg, value] : {std::pair{0x01, 0x20}, {0x23, 0x21}, {0x63, 0xF0}, {0xA0, 0x41}}) write(uint8_t(reg), uint8_t(value));
  fake_now_us = 100'000;
  out(fm_address_port, 0xB0);
  out(fm_data_port, 0x2A);   // at 100'002 us
  const uint64_t at = line_sample_at_us(100'002);
  EXPECT_EQ(line_rendered(), at);
  line_render_to(at + 2000);
  std::vector<int16_t> s(at + 2000);
  line_read(0, s.data(), s.size());
  for (size_t i = 0; i < at; i++) ASSERT_EQ(s[i], 0) << i;
  EXPECT_NE(s[at + 1], 0);
}

TEST_F(FmDevice, GivenRecordingsWhenTheProgramPlaysThenTheLogPlaysBackToTheRecordedWav) {
  const std::string wav = temp_path("rec.wav"), log = temp_path("rec.log");
  std::string message;
  ASSERT_TRUE(fm_device_open_recordings(wav, log, &message)) << message;
  for (auto [reg, value] : {std::pair{0x01, 0x20}, {0x20, 0x21}, {0x23, 0x21}, {0x40, 0x10}, {0x60, 0xF4},
                            {0x63, 0xA5}, {0x83, 0x35}, {0xC0, 0x06}, {0xA0, 0x41}, {0xB0, 0x2A}}) {
    write(uint8_t(reg), uint8_t(value));
  }
  fake_now_us += 250'000;
  write(0xA0, 0x80);   // a pitch change while it sounds
  fake_now_us += 250'000;
  write(0xB0, 0x00);   // key off
  fake_now_us += 300'000;
  const uint64_t end = line_sample_at_us(fake_now_us);
  fm_device_close_recordings();

  const std::string text = read_file(log);
  EXPECT_EQ(text.rfind("0 01 20\n", 0), 0u) << text;
  EXPECT_NE(text.find(" b0 2a\n"), std::string::npos);
  EXPECT_NE(text.find("\n" + std::to_string(end) + " end\n"), std::string::npos) << text;
  OplLog parsed;
  ASSERT_TRUE(opl_log_parse(text, &parsed, &message)) << message;
  std::vector<int16_t> replayed;
  opl_log_render(parsed, [](const int16_t* s, size_t n, void* c) {
    auto* v = static_cast<std::vector<int16_t>*>(c);
    v->insert(v->end(), s, s + n);
  }, &replayed);

  WavSound recorded;
  ASSERT_TRUE(wav_read(wav, WavChannelUse::mix, &recorded, &message)) << message;
  EXPECT_EQ(recorded.rate_hz, 49716u);
  ASSERT_EQ(recorded.samples.size(), end);
  ASSERT_EQ(replayed.size(), end);
  size_t differences = 0, sounding = 0;
  for (size_t i = 0; i < end; i++) {
    differences += recorded.samples[i] * 32768 != replayed[i];
    sounding += replayed[i] != 0;
  }
  EXPECT_EQ(differences, 0u);
  EXPECT_GT(sounding, end / 2);
  std::filesystem::remove(wav);
  std::filesystem::remove(log);
}

TEST_F(FmDevice, GivenARecordingFileThatCannotBeCreatedWhenOpenedThenTheMessageNamesSettingAndFile) {
  std::string message;
  EXPECT_FALSE(fm_device_open_recordings("/nonexistent-dir/a.wav", "", &message));
  EXPECT_NE(message.find("SONOPROBE_WAV"), std::string::npos) << message;
  EXPECT_NE(message.find("/nonexistent-dir/a.wav"), std::string::npos) << message;
  const std::string wav = temp_path("ok.wav");
  EXPECT_FALSE(fm_device_open_recordings(wav, "/nonexistent-dir/a.log", &message));
  EXPECT_NE(message.find("SONOPROBE_OPL_LOG"), std::string::npos) << message;
  EXPECT_FALSE(std::filesystem::exists(wav));   // nothing half-made is left behind
}

}  // namespace
