// Register logs: what parses, what is refused and on which line, and that playing a log gives
// the very samples the chip made when the log was recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chip/opl2.h"
#include "formats/opl_log.h"

namespace {

TEST(OplLog, GivenCommentsBlankLinesAndCrlfWhenParsedThenTheWritesComeInFileOrder) {
  const std::string text =
      "# a tone\r\n"
      "\r\n"
      "0 01 20   # waveform select\r\n"
      "  0\tB0 2A\r\n"
      "0 a0 41\r\n"
      "49716 b0 0a\r\n"
      "99432 end\r\n";
  OplLog log;
  std::string message;
  ASSERT_TRUE(opl_log_parse(text, &log, &message)) << message;
  ASSERT_EQ(log.events.size(), 4u);
  EXPECT_EQ(log.events[1].reg, 0xB0);
  EXPECT_EQ(log.events[1].value, 0x2A);
  EXPECT_EQ(log.events[2].reg, 0xA0);
  EXPECT_EQ(log.events[3].sample, 49716u);
  EXPECT_EQ(log.end_sample, 99432u);
}

TEST(OplLog, GivenTheWritersLinesWhenParsedThenTheyReadBackAsWritten) {
  const std::string text = opl_log_write_line(0, 0x01, 0x20) + opl_log_write_line(123456789012ull, 0xff, 0x0f) +
                           opl_log_end_line(123456789013ull);
  EXPECT_EQ(text, "0 01 20\n123456789012 ff 0f\n123456789013 end\n");
  OplLog log;
  std::string message;
  ASSERT_TRUE(opl_log_parse(text, &log, &message)) << message;
  EXPECT_EQ(log.events[1].sample, 123456789012ull);
  EXPECT_EQ(log.end_sample, 123456789013ull);
}

struct BadLog {
  const char* name;
  const char* text;
  const char* expected;   // the start of the message, and a word of its reason
  const char* reason;
};

class OplLogRefusal : public ::testing::TestWithParam<BadLog> {};

TEST_P(OplLogRefusal, GivenAMalformedLineWhenParsedThenTheMessageNamesItsLineAndFault) {
  const BadLog c = GetParam();
  OplLog log;
  log.end_sample = 77;
  std::string message;
  EXPECT_FALSE(opl_log_parse(c.text, &log, &message));
  EXPECT_EQ(message.rfind(c.expected, 0), 0u) << message;
  EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  EXPECT_EQ(log.end_sample, 77u);
}

INSTANTIATE_TEST_SUITE_P(Cases, OplLogRefusal, ::testing::Values(
    BadLog{"letters_for_sample", "x 20 01\n1 end\n", "line 1: ", "bad sample"},
    BadLog{"negative_sample", "-1 20 01\n1 end\n", "line 1: ", "bad sample"},
    BadLog{"sample_too_big", "99999999999999999999 20 01\n", "line 1: ", "bad sample"},
    BadLog{"register_above_ff", "0 120 01\n1 end\n", "line 1: ", "above ff"},
    BadLog{"value_above_ff", "# c\n0 20 100\n1 end\n", "line 2: ", "above ff"},
    BadLog{"value_far_above_ff", "0 20 fffffffffff\n1 end\n", "line 1: ", "above ff"},
    BadLog{"register_not_hex", "0 2g 01\n1 end\n", "line 1: ", "bad register"},
    BadLog{"register_with_0x", "\n\n0 0x20 01\n1 end\n", "line 3: ", "bad register"},
    BadLog{"value_not_hex", "0 20 z\n1 end\n", "line 1: ", "bad value"},
    BadLog{"too_few_words", "0 20\n1 end\n", "line 1: ", "expected"},
    BadLog{"too_many_words", "0 20 01 02\n1 end\n", "line 1: ", "expected"},
    BadLog{"end_with_more", "0 end now\n", "line 1: ", "follow"},
    BadLog{"backwards", "10 20 01\n5 20 02\n20 end\n", "line 2: ", "before"},
    BadLog{"end_backwards", "10 20 01\n5 end\n", "line 2: ", "before"},
    BadLog{"missing_end", "0 20 01\n5 20 02\n", "line 2: ", "without"},
    BadLog{"empty", "", "line 1: ", "without"},
    BadLog{"line_after_end", "0 20 01\n5 end\n\n# fine\n6 20 01\n", "line 5: ", "follow"},
    BadLog{"second_end", "5 end\n5 end\n", "line 2: ", "follow"}),
    [](const auto& info) { return std::string(info.param.name); });

void collect(const int16_t* samples, size_t n, void* context) {
  auto* out = static_cast<std::vector<int16_t>*>(context);
  out->insert(out->end(), samples, samples + n);
}

TEST(OplLog, GivenALogWhenRenderedThenEachWriteTakesEffectAtItsSampleAndTheEndGivesTheLength) {
  OplLog log;
  std::string message;
  ASSERT_TRUE(opl_log_parse("0 01 20\n0 23 21\n0 63 f0\n"
                            "1000 a0 41\n1000 b0 2a\n"     // key on at sample 1000
                            "30000 b0 0a\n"                 // key off
                            "40000 end\n",
                            &log, &message)) << message;
  std::vector<int16_t> played;
  opl_log_render(log, collect, &played);
  ASSERT_EQ(played.size(), 40000u);

  Opl2Chip chip;
  opl2_reset(chip);
  std::vector<int16_t> direct(40000);
  for (auto [reg, value] : {std::pair{0x01, 0x20}, {0x23, 0x21}, {0x63, 0xF0}}) opl2_write(chip, uint8_t(reg), uint8_t(value));
  opl2_render(chip, direct.data(), 1000);
  opl2_write(chip, 0xA0, 0x41);
  opl2_write(chip, 0xB0, 0x2A);
  opl2_render(chip, direct.data() + 1000, 29000);
  opl2_write(chip, 0xB0, 0x0A);
  opl2_render(chip, direct.data() + 30000, 10000);
  EXPECT_EQ(played, direct);
  for (size_t i = 0; i < 1000; i++) ASSERT_EQ(played[i], 0) << i;
  EXPECT_NE(played[1001], 0);
}

// The chip's output for a fixed register log, pinned by its hash: two voices, FM with feedback
// and additive, all four waveforms, deep tremolo and vibrato, envelopes through attack, decay,
// sustain and release. A change anywhere in the chip's arithmetic changes it; a deliberate change
// of the model must renew the figure, after listening to the result.
TEST(OplLog, GivenAFixedLogWhenPlayedThenTheChipGivesItsKnownOutput) {
  const std::string text =
      "0 01 20\n0 bd c0\n"                                       // waveform select; deep LFOs
      "0 20 e2\n0 23 c1\n0 40 18\n0 43 00\n0 60 a4\n0 63 95\n"   // channel 1: FM, feedback 5
      "0 80 34\n0 83 26\n0 e0 01\n0 e3 02\n0 c0 0a\n"
      "0 a0 41\n0 b0 2a\n"                                       // F-number 577, block 2, on
      "0 28 21\n0 2b 01\n0 48 10\n0 4b 00\n0 68 f2\n0 6b f4\n"   // channel 4: additive
      "0 88 52\n0 8b 73\n0 e8 03\n0 eb 00\n0 c3 01\n"
      "20000 a3 98\n20000 b3 31\n"                               // F-number 408, block 4, on
      "40000 b0 0a\n"                                             // channel 1 released
      "60000 b3 11\n"                                             // channel 4 released
      "80000 end\n";
  OplLog log;
  std::string message;
  ASSERT_TRUE(opl_log_parse(text, &log, &message)) << message;
  struct Hash {
    uint64_t fnv = 14695981039346656037ull;   // FNV-1a, 64 bits, over the samples' bytes
    uint64_t samples = 0;
  } hash;
  opl_log_render(log, [](const int16_t* s, size_t n, void* context) {
    Hash& h = *static_cast<Hash*>(context);
    for (size_t i = 0; i < n; ++i)
      for (int byte : {s[i] & 0xFF, (s[i] >> 8) & 0xFF}) h.fnv = (h.fnv ^ uint64_t(byte)) * 1099511628211ull;
    h.samples += n;
  }, &hash);
  EXPECT_EQ(hash.samples, 80000u);
  EXPECT_EQ(hash.fnv, 0xc0518c87d668dafcull) << std::hex << hash.fnv;
}

}  // namespace
