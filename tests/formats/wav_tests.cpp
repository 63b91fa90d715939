// WAV files: what the writer writes reads back; every common kind of file reads as the same
// sound; malformed files are refused with a reason and without reading past their end.
#include <gtest/gtest.h>

#include "tests/support/test_paths.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/wav.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first, as WAV stores numbers. Bits above 16 are dropped, which lets add32 pass its
// whole value for the low half.
void add16(Bytes& b, uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
void add32(Bytes& b, uint32_t v) { add16(b, v); add16(b, v >> 16); }
void add_text(Bytes& b, const char* t) { b.insert(b.end(), t, t + std::strlen(t)); }

// The size field counts the body alone, not the pad byte that brings the next chunk to an even
// offset. A body of 3 bytes says 3 and takes up 4.
void add_chunk(Bytes& b, const char* id, const Bytes& body, bool pad = true) {
  add_text(b, id);
  add32(b, uint32_t(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (pad && body.size() % 2) b.push_back(0);
}

// Builds the chunk body without checking it, so refusal cases can ask for impossible formats. The
// plain form has 16 bytes, the extensible one 40.
Bytes format_chunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, bool extensible = false) {
  Bytes f;
  // In the extensible form 0xFFFE stands here, and the real tag moves to the front of the
  // sub-format identifier further down.
  add16(f, extensible ? 0xFFFE : tag);
  add16(f, channels);
  add32(f, rate);
  add32(f, rate * channels * bits / 8);
  add16(f, uint16_t(channels * bits / 8));
  add16(f, bits);
  if (extensible) {
    // The 22 bytes that follow this count: valid bits 2, channel mask 4, tag 2 and tail 14. Tag
    // and tail together make the 16-byte identifier.
    add16(f, 22);
    add16(f, bits);
    add32(f, 0);
    add16(f, tag);
    const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    f.insert(f.end(), tail, tail + 14);
  }
  return f;
}

Bytes riff(const Bytes& chunks) {
  Bytes b;
  add_text(b, "RIFF");
  // The RIFF size includes the four letters WAVE but not the eight bytes before them.
  add32(b, uint32_t(4 + chunks.size()));
  add_text(b, "WAVE");
  b.insert(b.end(), chunks.begin(), chunks.end());
  return b;
}

Bytes wav_bytes(const Bytes& fmt, const Bytes& data) {
  Bytes chunks;
  add_chunk(chunks, "fmt ", fmt);
  add_chunk(chunks, "data", data);
  return riff(chunks);
}

std::string temp_path(const std::string& name) {
  return test_temp_path("wav_" + name);
}

// ---------------------------------------------------------------------------------------------
// Writer and reader together

TEST(Wav, GivenMonoSamplesWhenWrittenAndReadBackThenTheyAreExactlyTheSame) {
  const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 12345, -54};
  const std::string path = temp_path("mono.wav");
  std::string message;
  ASSERT_TRUE(wav_write_file(path, samples.data(), samples.size(), 49716, 1, &message)) << message;
  WavSound sound;
  ASSERT_TRUE(wav_read(path, WavChannelUse::mix, &sound, &message)) << message;
  EXPECT_EQ(sound.rate_hz, 49716u);
  EXPECT_EQ(sound.channels, 1);
  EXPECT_EQ(sound.bits_per_sample, 16);
  ASSERT_EQ(sound.samples.size(), samples.size());
  // Dividing a 16-bit sample by 32768 loses nothing in a float, so multiplying back must give the
  // exact integer, at both ends of the range too.
  for (size_t i = 0; i < samples.size(); i++) EXPECT_EQ(sound.samples[i] * 32768, samples[i]) << i;
  // The header is 12 bytes of RIFF, 24 of fmt chunk and 8 of data chunk header, with nothing after
  // the samples.
  EXPECT_EQ(std::filesystem::file_size(path), 44 + 2 * samples.size());
  std::filesystem::remove(path);
}

TEST(Wav, GivenStereoSamplesWhenReadThenMixAveragesAndFirstTakesTheLeftChannel) {
  const std::vector<int16_t> samples = {16384, -8192, 100, 300};
  const std::string path = temp_path("stereo.wav");
  std::string message;
  // The length counts single samples over both channels, so 4 here means two frames.
  ASSERT_TRUE(wav_write_file(path, samples.data(), samples.size(), 44100, 2, &message)) << message;
  WavSound mixed, first;
  ASSERT_TRUE(wav_read(path, WavChannelUse::mix, &mixed, &message)) << message;
  ASSERT_TRUE(wav_read(path, WavChannelUse::first, &first, &message)) << message;
  // The left and right samples of a frame are averaged: (16384 - 8192) / 2 = 4096 and (100 + 300)
  // / 2 = 200. All these values are exact in a float, so they can be compared directly.
  EXPECT_EQ(mixed.samples, (std::vector<float>{4096 / 32768.f, 200 / 32768.f}));
  EXPECT_EQ(first.samples, (std::vector<float>{16384 / 32768.f, 100 / 32768.f}));
  std::filesystem::remove(path);
}

// open is not told how long the sound will be, so the sizes in the header can be right only once
// close has run. The reader then has to find 5 * 3001 = 15005 samples.
TEST(Wav, GivenAWriterFedInPiecesWhenClosedThenTheHeaderCountsEverySample) {
  const std::string path = temp_path("pieces.wav");
  WavWriter writer;
  std::string message;
  ASSERT_TRUE(writer.open(path, 8000, 1, &message)) << message;
  std::vector<int16_t> piece(3001, 7);
  for (int i = 0; i < 5; i++) writer.write(piece.data(), piece.size());
  ASSERT_TRUE(writer.close(&message)) << message;
  WavSound sound;
  ASSERT_TRUE(wav_read(path, WavChannelUse::mix, &sound, &message)) << message;
  EXPECT_EQ(sound.samples.size(), 5u * 3001u);
  std::filesystem::remove(path);
}

TEST(Wav, GivenADirectoryThatDoesNotExistWhenOpeningForWritingThenTheMessageNamesTheFile) {
  WavWriter writer;
  std::string message;
  EXPECT_FALSE(writer.open("/nonexistent-dir/x.wav", 49716, 1, &message));
  EXPECT_NE(message.find("/nonexistent-dir/x.wav"), std::string::npos);
  // A failed open must leave the writer closed, not half open.
  EXPECT_FALSE(writer.is_open());
}

TEST(Wav, GivenAMissingFileWhenReadThenTheMessageNamesIt) {
  WavSound sound;
  std::string message;
  EXPECT_FALSE(wav_read("/nonexistent-dir/ir.wav", WavChannelUse::mix, &sound, &message));
  EXPECT_NE(message.find("/nonexistent-dir/ir.wav"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Every kind of file: one frame of half scale (and a second channel where there is one).

struct KindCase {
  const char* name;
  uint16_t tag, bits;
  bool extensible;
  Bytes frame;   // one sample of +0.5
};

class WavKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(WavKind, GivenAFileOfThisKindWhenReadThenHalfScaleReadsAsOneHalf) {
  const KindCase c = GetParam();
  const Bytes file = wav_bytes(format_chunk(c.tag, 1, 22050, c.bits, c.extensible), c.frame);
  WavSound sound;
  std::string message;
  ASSERT_TRUE(wav_parse(file.data(), file.size(), WavChannelUse::mix, &sound, &message)) << message;
  EXPECT_EQ(sound.rate_hz, 22050u);
  EXPECT_EQ(sound.bits_per_sample, c.bits);
  // The one-byte and three-byte frames are followed by a pad byte, which must not be read as part
  // of another sample.
  ASSERT_EQ(sound.samples.size(), 1u);
  EXPECT_FLOAT_EQ(sound.samples[0], 0.5f);
}

// Copies the bit pattern unchanged, so NaN and infinity pass through as well.
Bytes float32_bytes(float v) { uint32_t b; std::memcpy(&b, &v, 4); Bytes out; add32(out, b); return out; }
Bytes float64_bytes(double v) {
  uint64_t b;
  std::memcpy(&b, &v, 8);
  Bytes out;
  add32(out, uint32_t(b));
  add32(out, uint32_t(b >> 32));
  return out;
}

// Half scale in each width: 8-bit samples are unsigned around 128, so 0xC0 is (192 - 128) / 128 =
// 0.5. The wider integers are signed with the low byte first, so 0x4000 is 16384 / 32768. Tag 1
// marks integers and tag 3 floats.
INSTANTIATE_TEST_SUITE_P(Kinds, WavKind, ::testing::Values(
    KindCase{"pcm8", 1, 8, false, {0xC0}},
    KindCase{"pcm16", 1, 16, false, {0x00, 0x40}},
    KindCase{"pcm24", 1, 24, false, {0x00, 0x00, 0x40}},
    KindCase{"pcm32", 1, 32, false, {0x00, 0x00, 0x00, 0x40}},
    KindCase{"float32", 3, 32, false, float32_bytes(0.5f)},
    KindCase{"float64", 3, 64, false, float64_bytes(0.5)},
    KindCase{"extensible_pcm24", 1, 24, true, {0x00, 0x00, 0x40}},
    KindCase{"extensible_float32", 3, 32, true, float32_bytes(0.5f)}),
    [](const auto& info) { return std::string(info.param.name); });

// The lowest value is 0 in the unsigned 8-bit form and the sign bit alone in the wider ones.
// Dividing by 128, 32768 and so on makes it exactly -1, while positive full scale stays just below
// 1.
TEST(Wav, GivenNegativeFullScaleWhenReadThenItIsMinusOneInEveryPcmWidth) {
  const std::vector<std::pair<uint16_t, Bytes>> cases = {
      {8, {0x00}}, {16, {0x00, 0x80}}, {24, {0x00, 0x00, 0x80}}, {32, {0x00, 0x00, 0x00, 0x80}}};
  for (const auto& [bits, frame] : cases) {
    const Bytes file = wav_bytes(format_chunk(1, 1, 8000, bits), frame);
    WavSound sound;
    // The message pointer may be null when the caller does not want the reason.
    ASSERT_TRUE(wav_parse(file.data(), file.size(), WavChannelUse::mix, &sound, nullptr)) << bits;
    EXPECT_EQ(sound.samples.at(0), -1.0f) << bits;
  }
}

TEST(Wav, GivenOtherChunksAndOddSizesWhenReadThenTheyAreSkippedWithTheirPadding) {
  Bytes chunks;
  // The next chunk starts at 12 + 8 + 3 + 1 = 24. A reader that forgot the pad byte would look for
  // its name at 23 and lose its place.
  add_chunk(chunks, "LIST", {1, 2, 3});          // odd: one pad byte follows
  Bytes data;
  add16(data, 0x4000);
  add16(data, 0xC000);
  add_chunk(chunks, "data", data);               // data before fmt is allowed
  add_chunk(chunks, "fmt ", format_chunk(1, 2, 96000, 16));
  const Bytes file = riff(chunks);
  WavSound sound;
  std::string message;
  ASSERT_TRUE(wav_parse(file.data(), file.size(), WavChannelUse::mix, &sound, &message)) << message;
  EXPECT_EQ(sound.rate_hz, 96000u);
  EXPECT_EQ(sound.channels, 2);
  // The two samples are +0.5 and -0.5 of a single stereo frame, so the mix is exactly 0.
  EXPECT_EQ(sound.samples, std::vector<float>{0.0f});
}

// ---------------------------------------------------------------------------------------------
// Refusals

struct BadCase {
  const char* name;
  Bytes file;
  const char* reason;
};

// Changes only the declared size, never the bytes present. The offset counts back from the end,
// past 2 sample bytes and the 4 of the size field, so it fits only a file that ends in two bytes
// of data.
Bytes with_data_size(Bytes file, uint32_t size) {
  const size_t at = file.size() - 4 - 2;   // the data chunk of a one-sample 16-bit file
  file[at] = uint8_t(size);
  file[at + 1] = uint8_t(size >> 8);
  file[at + 2] = uint8_t(size >> 16);
  file[at + 3] = uint8_t(size >> 24);
  return file;
}

Bytes good16() { return wav_bytes(format_chunk(1, 1, 8000, 16), {0x00, 0x40}); }

// A well-formed file with a single chunk, so that the only thing wrong is the chunk that is
// absent.
Bytes only_chunk(const char* id, const Bytes& body) {
  Bytes c;
  add_chunk(c, id, body);
  return riff(c);
}

// Flips the last byte of the identifier. The tag at its front still says integer samples, so a
// reader that looked at the tag alone would accept the file.
Bytes bad_guid() {
  Bytes f = format_chunk(1, 1, 8000, 16, true);
  f.back() ^= 0xFF;
  return wav_bytes(f, {0, 0});
}

Bytes short_extensible() {
  Bytes f = format_chunk(1, 1, 8000, 16, true);
  // The body keeps all its 40 bytes; only the count it declares falls from 22 to 10. The reader
  // has to check that count as well as the chunk's own size.
  f[16] = 10;   // cbSize too small
  return wav_bytes(f, {0, 0});
}

class WavRefusal : public ::testing::TestWithParam<BadCase> {};

TEST_P(WavRefusal, GivenAMalformedFileWhenParsedThenItIsRefusedWithTheReason) {
  const BadCase c = GetParam();
  const Bytes file = c.file;   // exactly its size, so a read past the end shows under ASan
  WavSound sound;
  // A mark that must survive: a refused file may not leave a half-filled record behind.
  sound.rate_hz = 1234;
  std::string message;
  EXPECT_FALSE(wav_parse(file.data(), file.size(), WavChannelUse::mix, &sound, &message));
  EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  EXPECT_EQ(sound.rate_hz, 1234u);   // the caller's record is left alone
}

// Some sizes are chosen with care. Frame size 2 contradicts two channels of 16 bits, which need 4.
// Three data bytes end inside a 4-byte frame. The data size 0xFFFFFFFF would wrap round if added
// to an offset in 32 bits and could then seem to fit.
INSTANTIATE_TEST_SUITE_P(Cases, WavRefusal, ::testing::Values(
    BadCase{"empty", {}, "too short"},
    BadCase{"not_riff", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a WAV"},
    BadCase{"not_wave", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, "not a WAV"},
    BadCase{"no_fmt", only_chunk("data", {0, 0}), "no fmt"},
    BadCase{"no_data", only_chunk("fmt ", format_chunk(1, 1, 8000, 16)), "no data"},
    BadCase{"short_fmt", wav_bytes(Bytes(14, 0), {0, 0}), "fmt chunk too short"},
    BadCase{"adpcm", wav_bytes(format_chunk(2, 1, 8000, 4), {0, 0}), "unsupported sample format"},
    BadCase{"pcm12", wav_bytes(format_chunk(1, 1, 8000, 12), {0, 0}), "unsupported sample format"},
    BadCase{"float16", wav_bytes(format_chunk(3, 1, 8000, 16), {0, 0}), "unsupported sample format"},
    BadCase{"no_channels", wav_bytes(format_chunk(1, 0, 8000, 16), {0, 0}), "no channels"},
    BadCase{"rate_zero", wav_bytes(format_chunk(1, 1, 0, 16), {0, 0}), "sample rate 0"},
    BadCase{"frame_size", [] { Bytes f = format_chunk(1, 2, 8000, 16); f[12] = 2; return wav_bytes(f, {0, 0}); }(),
            "frame size"},
    BadCase{"data_past_end", with_data_size(good16(), 4), "runs past the end"},
    BadCase{"data_size_huge", with_data_size(good16(), 0xFFFFFFFF), "runs past the end"},
    BadCase{"partial_frame", wav_bytes(format_chunk(1, 2, 8000, 16), {0, 0, 0}), "inside a sample frame"},
    BadCase{"nan", wav_bytes(format_chunk(3, 1, 8000, 32), float32_bytes(NAN)), "not a finite number"},
    BadCase{"infinity", wav_bytes(format_chunk(3, 1, 8000, 64), float64_bytes(INFINITY)), "not a finite number"},
    BadCase{"bad_guid", bad_guid(), "sub-format"},
    BadCase{"short_extensible", short_extensible(), "extensible fmt chunk too short"}),
    [](const auto& info) { return std::string(info.param.name); });

// The file has 12 + 24 + 8 + 60 = 104 bytes, in frames of 6. Cuts between two frames must fail
// too, because the data chunk still declares 60 bytes. Cuts after 12 or 36 bytes fall between
// chunks and leave one out.
TEST(Wav, GivenAGoodFileCutShortAnywhereWhenParsedThenItIsRefusedWithoutReadingPastTheCut) {
  const Bytes whole = wav_bytes(format_chunk(1, 2, 8000, 24), Bytes(6 * 10, 0x11));
  for (size_t n = 0; n < whole.size(); n++) {
    // A copy of exactly n bytes, so that a read past the cut leaves the allocation and a memory
    // checker can see it.
    const Bytes cut(whole.begin(), whole.begin() + long(n));
    WavSound sound;
    std::string message;
    EXPECT_FALSE(wav_parse(cut.data(), cut.size(), WavChannelUse::mix, &sound, &message)) << n;
    EXPECT_FALSE(message.empty()) << n;
  }
  WavSound sound;
  // The uncut file must parse, which shows that the cut alone caused the refusals above.
  EXPECT_TRUE(wav_parse(whole.data(), whole.size(), WavChannelUse::mix, &sound, nullptr));
}

}  // namespace
