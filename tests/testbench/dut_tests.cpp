// The bench's device under test: filter responses measured by feeding sines through the chain,
// the noise stage, and the refusals of a bad description.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include "formats/wav.h"
#include "machine/line_out.h"
#include "testbench/dut.h"

namespace {

// The tests assume this rate when they predict gains and tap counts. At 49716 samples a second the
// highest usable frequency is 24858 Hz, just above the 24000 Hz that stages accept.
constexpr double fs = line_rate_hz;
constexpr double pi = std::numbers::pi;

// The chain's gain at hz: a unit sine fed for 0.3 s, then the amplitude of the output's
// component at hz over a whole number of periods (a one-bin Fourier sum).
double measured_gain(Dut& dut, double hz) {
  dut.reset();
  // These first 14914 samples are fed but left out of the sum, so that the start-up transient of
  // the filters does not count as gain.
  const int settle = static_cast<int>(0.3 * fs);
  // Rounding up keeps the window at 0.2 s or slightly more and gives at least one period. At 1000
  // Hz that is 200 periods, or 9943 samples. Over whole periods a constant offset and the term at
  // twice the frequency cancel out of the sum.
  const int periods = static_cast<int>(std::ceil(0.2 * hz));
  const int window = static_cast<int>(std::lround(periods * fs / hz));
  std::complex<double> sum = 0;
  for (int n = 0; n < settle + window; ++n) {
    const double phase = 2 * pi * hz * n / fs;
    const double y = dut.process(std::sin(phase));
    // Turning each sample back by the input's phase makes the component at hz add up in one
    // direction. A delay in the chain only rotates the sum, and the magnitude taken at the end
    // ignores that.
    if (n >= settle) sum += y * std::polar(1.0, -phase);
  }
  // A sine of amplitude A contributes A / 2 per sample to the sum, its other half sitting at the
  // negative frequency, hence the factor 2.
  return 2.0 * std::abs(sum) / window;
}

// Uses EXPECT because ASSERT needs a void function. A refused chain is therefore reported with its
// message, and the measurement still runs and returns a number.
double gain_of(const std::string& chain, double hz) {
  Dut dut;
  std::string message;
  EXPECT_TRUE(dut.configure(chain, &message)) << chain << ": " << message;
  return measured_gain(dut, hz);
}

// The bilinear transform maps analogue frequency to tan(pi f / fs); with the cutoff prewarped a
// Butterworth filter's digital response is the analogue one at the ratio of the tangents.
double warped_ratio(double hz, double cutoff_hz) {
  // For 2000 Hz against 1000 Hz this is 2.0080 rather than 2, and the first-order low-pass gain
  // becomes 0.4458 instead of the analogue 0.4472. At the cutoff it is exactly 1. Both frequencies
  // must lie below fs / 2, where the tangent goes to infinity.
  return std::tan(pi * hz / fs) / std::tan(pi * cutoff_hz / fs);
}
double butterworth_lowpass(double hz, double cutoff_hz, int order) {
  // At the cutoff the ratio is 1, so the result is 1 / sqrt(2) whatever the order.
  return 1.0 / std::sqrt(1.0 + std::pow(warped_ratio(hz, cutoff_hz), 2 * order));
}
double butterworth_highpass(double hz, double cutoff_hz, int order) {
  // The negative exponent mirrors the low-pass about the cutoff. At 60 Hz with a 120 Hz cutoff and
  // order 2 the ratio is about 0.5, the power 16 and the gain about 0.243.
  return 1.0 / std::sqrt(1.0 + std::pow(warped_ratio(hz, cutoff_hz), -2 * order));
}

// The cookbook band-pass is the prewarped bilinear transform of (s / Q) / (s^2 + s / Q + 1).
double resonant_bandpass(double hz, double centre_hz, double q) {
  const double w = warped_ratio(hz, centre_hz);
  // This is the magnitude at s = jw. At the centre w is 1, the first term vanishes and the gain is
  // 1 for every Q.
  return (w / q) / std::sqrt((1 - w * w) * (1 - w * w) + (w / q) * (w / q));
}

// The gain is a linear factor, not dB. The chain pointer owns nothing, so a string it points into
// has to outlive the case.
struct ResponseCase {
  const char* chain;
  double hz;
  double gain;
  double tolerance;
};

TEST(DutResponse, StagesHaveTheirNominalGains) {
  const double inv_sqrt2 = 1.0 / std::sqrt(2.0);
  // Rows with a closed form at the line rate are held to 1e-4. The analogue 0.4472 needs 0.005
  // because the digital filter gives 0.4458. Rows far from a notch or peak expect 1 only
  // approximately, as the stage still has a slight effect there.
  const ResponseCase cases[] = {
      {"wire", 1000, 1.0, 1e-4},
      {"", 1000, 1.0, 0.15},   // the default loudspeaker is near flat in the midrange
      {"gain:-6", 440, std::pow(10.0, -6.0 / 20.0), 1e-4},
      {"gain:6,gain:-6", 440, 1.0, 1e-4},
      {"lowpass:1000:1", 2000, 1.0 / std::sqrt(5.0), 0.005},   // the analogue value, 0.4472
      {"lowpass:1000:1", 2000, butterworth_lowpass(2000, 1000, 1), 1e-4},
      {"lowpass:1000", 1000, inv_sqrt2, 1e-4},
      {"lowpass:1000:2", 3000, butterworth_lowpass(3000, 1000, 2), 1e-4},
      {"lowpass:1000:3", 2000, butterworth_lowpass(2000, 1000, 3), 1e-4},
      {"lowpass:1000:4", 1000, inv_sqrt2, 1e-4},
      {"lowpass:1000:4", 1500, butterworth_lowpass(1500, 1000, 4), 1e-4},
      {"lowpass:12000:2", 10000, butterworth_lowpass(10000, 12000, 2), 1e-4},
      {"lowpass:500:8", 500, inv_sqrt2, 1e-4},
      {"lowpass:500:7", 700, butterworth_lowpass(700, 500, 7), 1e-4},
      {"highpass:120:2", 120, inv_sqrt2, 1e-4},
      {"highpass:120:2", 60, butterworth_highpass(60, 120, 2), 1e-4},
      {"highpass:100:5", 150, butterworth_highpass(150, 100, 5), 1e-4},
      {"highpass:100:1", 10000, butterworth_highpass(10000, 100, 1), 1e-4},
      {"bandpass:1000:2", 1000, 1.0, 1e-3},
      {"bandpass:1000:10", 2000, resonant_bandpass(2000, 1000, 10), 1e-4},
      {"bandpass:1000:0.5", 300, resonant_bandpass(300, 1000, 0.5), 1e-4},
      {"notch:1000:5", 1000, 0.0, 1e-3},
      {"notch:1000:5", 100, 1.0, 0.01},
      {"peak:3000:1:4", 3000, std::pow(10.0, 4.0 / 20.0), 1e-3},
      {"peak:3000:1:-12", 3000, std::pow(10.0, -12.0 / 20.0), 1e-3},
      {"peak:3000:1:4", 100, 1.0, 0.01},
  };
  for (const ResponseCase& c : cases)
    EXPECT_NEAR(gain_of(c.chain, c.hz), c.gain, c.tolerance) << c.chain << " at " << c.hz << " Hz";
}

// Compares two independent routes to the same number: the magnitude computed from the section's
// coefficients, and the one measured by running sines through a configured chain.
TEST(DutResponse, SectionMagnitudeAgreesWithTheMeasuredGain) {
  const Biquad section = biquad_peak(3000, 1, 4, fs);
  for (double hz : {100.0, 1000.0, 3000.0, 8000.0})
    EXPECT_NEAR(section.magnitude_at(hz, fs), gain_of("peak:3000:1:4", hz), 1e-3) << hz;
}

TEST(DutResponse, DefaultLoudspeakerRollsOffAtBothEnds) {
  // One-sided bounds fix the shape of the curve, weak bass, a lift near 3 kHz and falling treble,
  // without tying the test to exact filter values.
  EXPECT_LT(gain_of("", 50), 0.2);
  EXPECT_GT(gain_of("", 3000), 1.3);
  EXPECT_LT(gain_of("", 16000), 0.6);
}

TEST(DutNoise, StaysWithinItsAmplitudeAndRepeats) {
  Dut a, b;
  std::string message;
  ASSERT_TRUE(a.configure("noise:2", &message));
  ASSERT_TRUE(b.configure("noise:2", &message));
  double sum = 0, largest = 0;
  for (int n = 0; n < 10000; ++n) {
    // With silence as input the output is the noise alone. The second instance, configured alike,
    // must produce the same sequence sample by sample.
    const double x = a.process(0.0);
    ASSERT_EQ(x, b.process(0.0)) << "sample " << n;
    sum += x;
    largest = std::max(largest, std::abs(x));
  }
  EXPECT_LE(largest, 2 * 256.0);
  // The lower bound, 486.4 of 512, makes sure the noise really uses its range; a stage that put
  // out zeros would pass the upper bound.
  EXPECT_GT(largest, 1.9 * 256.0);
  EXPECT_NEAR(sum / 10000, 0.0, 10.0);
  const double first = (a.reset(), a.process(0.0));
  b.reset();
  EXPECT_EQ(first, b.process(0.0)) << "reset starts the sequence again";
}

TEST(DutConfigure, AcceptsChains) {
  struct Case { const char* chain; size_t stages; };
  // An empty or blank description selects the default loudspeaker of three stages, while wire adds
  // no stage at all. Spaces around a stage are ignored, and a filter counts as one stage whatever
  // its order.
  const Case cases[] = {{"", 3}, {"  ", 3}, {"wire", 0}, {" wire , gain:3 ", 1},
                        {"gain:-6,lowpass:1e3:1,noise:0.5", 3}, {"lowpass:24000:8", 1}};
  for (const Case& c : cases) {
    Dut dut;
    std::string message;
    EXPECT_TRUE(dut.configure(c.chain, &message)) << c.chain << ": " << message;
    EXPECT_EQ(dut.stage_count(), c.stages) << c.chain;
  }
}

TEST(DutConfigure, RefusesABadStageNamingIt) {
  struct Case { const char* chain; const char* stage; const char* reason; };
  const Case cases[] = {
      {"bogus", "bogus", "unknown stage"},
      {"wire,lowpas:1000", "lowpas:1000", "unknown stage"},
      {"lowpass", "lowpass", "expected lowpass:<Hz>[:<order>]"},
      {"lowpass:abc", "lowpass:abc", "the frequency \"abc\" must be a number from 1 to 24000 Hz"},
      {"lowpass:0", "lowpass:0", "the frequency"},
      {"highpass:30000", "highpass:30000", "the frequency"},
      {"lowpass:1000:9", "lowpass:1000:9", "the order \"9\" must be a number from 1 to 8"},
      {"lowpass:1000:0", "lowpass:1000:0", "the order"},
      {"lowpass:1000:2.5", "lowpass:1000:2.5", "whole number"},
      {"lowpass:1000:2:3", "lowpass:1000:2:3", "expected lowpass"},
      {"gain:", "gain:", "the gain \"\""},
      {"gain:3dB", "gain:3dB", "the gain \"3dB\""},
      {"gain:nan", "gain:nan", "the gain"},
      {"gain:inf", "gain:inf", "the gain"},
      {"gain:+3", "gain:+3", "the gain"},
      {"peak:3000:1", "peak:3000:1", "expected peak:<Hz>:<Q>:<dB>"},
      {"peak:3000:1:50", "peak:3000:1:50", "from -40 to 40 dB"},
      {"notch:1000:0", "notch:1000:0", "the Q \"0\" must be a number from 0.1 to 100"},
      {"bandpass:1000", "bandpass:1000", "expected bandpass:<Hz>:<Q>"},
      {"wire:1", "wire:1", "wire without arguments"},
      {"wire,,gain:3", "", "empty stage"},
      {"wire,", "", "empty stage"},
      {"noise:-1", "noise:-1", "the noise"},
      {"ir:", "ir:", "expected ir:<file.wav>"},
      {"ir:/nonexistent/response.wav", "ir:/nonexistent/response.wav", "/nonexistent/response.wav"},
  };
  for (const Case& c : cases) {
    Dut dut;
    std::string message;
    // A known one-stage chain goes in first, so that the count of 1 checked at the end shows that
    // the refused description replaced nothing.
    ASSERT_TRUE(dut.configure("gain:1", &message));
    EXPECT_FALSE(dut.configure(c.chain, &message)) << c.chain;
    // The closing quote is part of the search, so the whole stage text has to match. For an empty
    // stage this looks for a pair of quotes with nothing between them.
    const std::string named = "SONOPROBE_DUT: stage \"" + std::string(c.stage) + "\"";
    EXPECT_NE(message.find(named), std::string::npos)
        << c.chain << " -> " << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << c.chain << " -> " << message;
    EXPECT_EQ(dut.stage_count(), 1u) << "the chain before the refusal stays";
  }
}

TEST(DutResample, KeepsTheResponseLevel) {
  std::vector<float> ir(400);
  // The response decays by a factor e every 50 taps and is down to about 0.0003 of its start at
  // the end, so what happens at the last tap hardly affects the sum.
  for (size_t i = 0; i < ir.size(); ++i)
    ir[i] = static_cast<float>(0.1 * std::exp(-static_cast<double>(i) / 50.0));
  double in_sum = 0;
  for (float t : ir) in_sum += t;
  struct Case { double from_hz; size_t max_taps; size_t taps; bool cut; };
  // The expected count is 400 * fs / from_hz, for example 414.3 taps from 48000 Hz, and the check
  // allows one tap either way for rounding. The last two cases hit the limit of 50 taps.
  for (const Case c : {Case{48000, 4096, 414, false}, Case{96000, 4096, 208, false},
                       Case{49716, 4096, 400, false}, Case{48000, 50, 50, true},
                       Case{49716, 50, 50, true}}) {
    const std::vector<float> out = dut_resample(ir, c.from_hz, fs, c.max_taps);
    EXPECT_NEAR(static_cast<double>(out.size()), c.taps, 1.0) << c.from_hz;
    // A shortened response loses its tail: the first 50 of the 400 taps hold only about 63 % of
    // the sum, so the level cannot be compared.
    if (c.cut) continue;
    double out_sum = 0;
    // The sum of the taps is the gain at 0 Hz. Changing the rate changes the number of taps, so
    // their values must be scaled to keep this sum.
    for (float t : out) out_sum += t;
    EXPECT_NEAR(out_sum, in_sum, 0.01 * in_sum) << c.from_hz;
  }
}

// ---- Impulse responses from WAV files ------------------------------------------------------

class DutImpulseResponse : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("sonoprobe_dut_") + info->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write_wav(const char* name, const std::vector<int16_t>& samples, uint32_t rate_hz,
                        uint16_t channels = 1) {
    const std::string path = (dir_ / name).string();
    std::string message;
    // The samples are interleaved and the count passed is that of all values, not of frames: four
    // values with two channels make two frames.
    EXPECT_TRUE(wav_write_file(path, samples.data(), samples.size(), rate_hz, channels, &message))
        << message;
    return path;
  }
  std::filesystem::path dir_;
};

TEST_F(DutImpulseResponse, ConvolvesWithTheFilesResponse) {
  const std::string unit = write_wav("unit.wav", {32767, 0, 0, 0}, line_rate_hz);
  const std::string average = write_wav("average.wav", {16384, 16384}, line_rate_hz);
  // The left channel is {1, 0} and the right {0, 1}. Mixing the two would give a gain of about
  // 0.95 at 5000 Hz, which the tolerance tells apart from 1.
  const std::string stereo = write_wav("stereo.wav", {32767, 0, 0, 32767}, line_rate_hz, 2);
  const std::string resampled = write_wav("at48k.wav", {32767, 0, 0, 0}, 48000);
  // The largest 16-bit sample is one step short of full scale, so even a unit impulse has a gain
  // slightly below 1.
  const double full = 32767.0 / 32768.0;
  const ResponseCase cases[] = {
      {unit.c_str(), 1000, full, 1e-4},
      {unit.c_str(), 15000, full, 1e-4},
      {average.c_str(), 1000, std::cos(pi * 1000 / fs), 1e-4},   // two taps of 1/2
      {average.c_str(), 20000, std::cos(pi * 20000 / fs), 1e-4},
      {stereo.c_str(), 5000, full, 1e-4},                         // the first channel only
      {resampled.c_str(), 100, full, 2e-3},   // linear interpolation loses 0.1 %
  };
  for (const ResponseCase& c : cases)
    EXPECT_NEAR(gain_of(std::string("ir:") + c.chain, c.hz), c.gain, c.tolerance)
        << c.chain << " at " << c.hz << " Hz";
}

TEST_F(DutImpulseResponse, AFileThatIsNoWavIsRefusedNamingTheStage) {
  const std::string path = (dir_ / "text.wav").string();
  // The temporary stream is closed at the end of this statement, so the text is in the file before
  // configure opens it.
  std::ofstream(path) << "not a sound";
  Dut dut;
  std::string message;
  EXPECT_FALSE(dut.configure("wire,ir:" + path, &message));
  EXPECT_EQ(message.rfind("SONOPROBE_DUT: stage \"ir:" + path + "\": ", 0), 0u) << message;
  // This file has a valid header but no data, so it gets past the format check that stops the text
  // file.
  EXPECT_FALSE(dut.configure("ir:" + write_wav("empty.wav", {}, line_rate_hz), &message));
  EXPECT_NE(message.find("no samples"), std::string::npos) << message;
}

// A float WAV of one channel at the line's rate, its header written out byte by byte.
std::string float_wav_bytes(const std::vector<double>& samples, int bits) {
  auto le = [](std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i));
  };
  const uint32_t frame = static_cast<uint32_t>(bits / 8), data = frame * static_cast<uint32_t>(samples.size());
  std::string w = "RIFF";
  // The RIFF size counts what follows it: 4 bytes of WAVE, 24 of the format chunk, 8 of the data
  // chunk's header, then the samples. Three 64-bit samples give 36 + 24 = 60.
  le(w, 36 + data, 4);
  w += "WAVEfmt ";
  le(w, 16, 4);
  le(w, 3, 2);   // IEEE float
  le(w, 1, 2);
  le(w, line_rate_hz, 4);
  le(w, line_rate_hz * frame, 4);
  le(w, frame, 2);
  le(w, static_cast<uint64_t>(bits), 2);
  w += "data";
  le(w, data, 4);
  for (double v : samples) {
    if (bits == 64) {
      uint64_t b;
      std::memcpy(&b, &v, 8);
      le(w, b, 8);
    } else {
      const float f = static_cast<float>(v);
      uint32_t b;
      std::memcpy(&b, &f, 4);
      le(w, b, 4);
    }
  }
  return w;
}

// Each of these was taken before: a sample beyond the float range made every output NaN, a
// FIFO blocked for ever, a directory was reported as "over 1 GiB".
TEST_F(DutImpulseResponse, AFileThatCannotServeIsRefusedSayingWhy) {
  const std::string huge = (dir_ / "huge.wav").string(), loud = (dir_ / "loud.wav").string();
  // 1e39 is finite as a double but above the largest float, about 3.4e38, so this case needs the
  // 64-bit format.
  std::ofstream(huge, std::ios::binary) << float_wav_bytes({1.0, 1e39, 0.0}, 64);
  std::ofstream(loud, std::ios::binary) << float_wav_bytes({0.5, 5000.0, 0.0}, 32);
  const std::string fifo = (dir_ / "fifo.wav").string(), folder = (dir_ / "folder.wav").string();
  // Nothing ever opens the writing end, so a plain blocking open for reading would wait here
  // without end.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(folder);
  struct Case { std::string path; const char* says; };
  const Case cases[] = {
      {huge, "sample 1 is not a finite number in the range of a 32-bit float"},
      {loud, "tap 1 of the impulse response is 5000"},
      {fifo, "is a pipe (FIFO), not a file"},
      {folder, "is a directory"},
  };
  for (const Case& c : cases) {
    Dut dut;
    std::string message;
    EXPECT_FALSE(dut.configure("ir:" + c.path, &message)) << c.path;
    EXPECT_EQ(message.rfind("SONOPROBE_DUT: stage \"ir:" + c.path + "\": ", 0), 0u) << message;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
  }
}

// A tap at the bound is still taken, and its output stays finite at full scale.
TEST_F(DutImpulseResponse, TapsUpToTheBoundAreTaken) {
  const std::string path = (dir_ / "bound.wav").string();
  std::ofstream(path, std::ios::binary) << float_wav_bytes({1000.0, -1000.0}, 32);
  Dut dut;
  std::string message;
  ASSERT_TRUE(dut.configure("ir:" + path, &message)) << message;
  // The file has the line's rate, so its taps are used as they are. The first output is the input
  // times tap 0; the zero fed next brings out tap 1 alone, applied to the previous sample.
  EXPECT_DOUBLE_EQ(dut.process(32767.0), 32767.0 * 1000.0);
  EXPECT_DOUBLE_EQ(dut.process(0.0), -32767.0 * 1000.0);
}

}  // namespace
