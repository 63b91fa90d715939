#include "testbench/dut.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <numbers>

#include "formats/wav.h"
#include "machine/line_out.h"

namespace {

constexpr double rate_hz = line_rate_hz;
constexpr double min_hz = 1.0, max_hz = 24000.0;   // below the line's Nyquist, 24858 Hz
constexpr double min_q = 0.1, max_q = 100.0;
constexpr double line_units_per_lsb = 256.0;       // one step of the 8-bit converter
constexpr uint32_t noise_seed = 0x5eed1234;

// ---- Parsing -----------------------------------------------------------------------------

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A whole field as a finite number within [low, high]; nothing else accepted.
bool parse_number(std::string_view field, double low, double high, double* out) {
  // A plain decimal number: strtod would also take leading blanks, a '+' and hexadecimal.
  if (field.empty() || field.front() == '+' || field.front() == ' ' || field.front() == '\t' ||
      field.find_first_of("xX") != std::string_view::npos)
    return false;
  const std::string text(field);
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || errno == ERANGE) return false;
  if (!std::isfinite(value) || value < low || value > high) return false;
  *out = value;
  return true;
}

struct StageParse {
  std::string_view stage;              // the whole stage text, for messages
  std::vector<std::string_view> args;  // the fields after the name
  std::string* message;

  bool fail(const std::string& why) const {
    *message = "SONOPROBE_DUT: stage \"" + std::string(stage) + "\": " + why;
    return false;
  }
  bool arity(size_t least, size_t most, const char* usage) const {
    if (args.size() >= least && args.size() <= most) return true;
    return fail(std::string("expected ") + usage);
  }
  bool number(size_t i, const char* what, double low, double high, const char* unit,
              double* out) const {
    if (parse_number(args[i], low, high, out)) return true;
    char range[96];
    std::snprintf(range, sizeof range, " must be a number from %g to %g%s", low, high, unit);
    return fail(std::string(what) + " \"" + std::string(args[i]) + "\"" + range);
  }
  bool frequency(size_t i, double* hz) const {
    return number(i, "the frequency", min_hz, max_hz, " Hz", hz);
  }
  bool quality(size_t i, double* q) const { return number(i, "the Q", min_q, max_q, "", q); }
};

bool parse_order(const StageParse& p, int* order) {
  *order = 2;
  if (p.args.size() < 2) return true;
  double value = 0;
  if (!p.number(1, "the order", 1, dut_max_order, "", &value)) return false;
  if (value != std::floor(value)) return p.fail("the order must be a whole number");
  *order = static_cast<int>(value);
  return true;
}

bool parse_butterworth(const StageParse& p, bool highpass, std::vector<DutStage>* chain) {
  const char* usage = highpass ? "highpass:<Hz>[:<order>]" : "lowpass:<Hz>[:<order>]";
  double hz = 0;
  int order = 0;
  if (!p.arity(1, 2, usage) || !p.frequency(0, &hz) || !parse_order(p, &order)) return false;
  chain->push_back(DutFilter{butterworth(highpass, hz, order, rate_hz)});
  return true;
}

bool parse_resonant(const StageParse& p, std::string_view name, std::vector<DutStage>* chain) {
  const bool peak = name == "peak";
  double hz = 0, q = 0, db = 0;
  if (!p.arity(peak ? 3 : 2, peak ? 3 : 2, peak ? "peak:<Hz>:<Q>:<dB>" : name == "notch"
                                                ? "notch:<Hz>:<Q>" : "bandpass:<Hz>:<Q>"))
    return false;
  if (!p.frequency(0, &hz) || !p.quality(1, &q)) return false;
  if (peak && !p.number(2, "the gain", -40, 40, " dB", &db)) return false;
  Biquad section = peak ? biquad_peak(hz, q, db, rate_hz)
                   : name == "notch" ? biquad_notch(hz, q, rate_hz)
                                     : biquad_bandpass(hz, q, rate_hz);
  chain->push_back(DutFilter{{section}});
  return true;
}

bool parse_ir(const StageParse& p, std::string_view rest, std::vector<DutStage>* chain) {
  if (rest.empty()) return p.fail("expected ir:<file.wav>");
  std::vector<float> taps;
  std::string why;
  if (!dut_load_impulse_response(std::string(rest), rate_hz, dut_max_ir_taps, &taps, &why))
    return p.fail(why);
  DutConvolution conv;
  conv.taps_reversed.assign(taps.rbegin(), taps.rend());
  conv.history.assign(2 * taps.size(), 0.0f);
  chain->push_back(std::move(conv));
  return true;
}

bool parse_stage(std::string_view stage, std::vector<DutStage>* chain, std::string* message) {
  const size_t colon = stage.find(':');
  const std::string_view name = stage.substr(0, colon);
  const std::string_view rest = colon == std::string_view::npos ? "" : stage.substr(colon + 1);
  StageParse p{stage, {}, message};
  if (name == "ir") return parse_ir(p, rest, chain);   // a path may itself hold colons
  if (colon != std::string_view::npos) p.args = split(rest, ':');
  double value = 0;
  if (name == "wire") return p.arity(0, 0, "wire without arguments");
  if (name == "gain") {
    if (!p.arity(1, 1, "gain:<dB>") || !p.number(0, "the gain", -120, 40, " dB", &value))
      return false;
    chain->push_back(DutGain{std::pow(10.0, value / 20.0)});
    return true;
  }
  if (name == "lowpass" || name == "highpass")
    return parse_butterworth(p, name == "highpass", chain);
  if (name == "bandpass" || name == "notch" || name == "peak")
    return parse_resonant(p, name, chain);
  if (name == "noise") {
    if (!p.arity(1, 1, "noise:<LSB>") || !p.number(0, "the noise", 0, 128, " LSB", &value))
      return false;
    chain->push_back(DutNoise{value * line_units_per_lsb, std::mt19937(noise_seed)});
    return true;
  }
  if (stage.empty()) return p.fail("empty stage (two commas in a row, or one at an end)");
  return p.fail("unknown stage; known are wire, gain, lowpass, highpass, bandpass, notch, "
                "peak, ir, noise");
}

// ---- Processing --------------------------------------------------------------------------

double run(DutGain& g, double x) { return x * g.factor; }

double run(DutFilter& f, double x) {
  for (Biquad& s : f.sections) x = s.process(x);
  return x;
}

double run(DutConvolution& c, double x) {
  const size_t n = c.taps_reversed.size();
  c.history[c.pos] = c.history[c.pos + n] = static_cast<float>(x);
  c.pos = c.pos + 1 == n ? 0 : c.pos + 1;
  const float* window = &c.history[c.pos];   // oldest first, the newest at window[n - 1]
  float sums[4] = {0, 0, 0, 0};
  size_t k = 0;
  for (; k + 4 <= n; k += 4)
    for (int j = 0; j < 4; ++j) sums[j] += c.taps_reversed[k + j] * window[k + j];
  for (; k < n; ++k) sums[0] += c.taps_reversed[k] * window[k];
  return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

double run(DutNoise& n, double x) {
  const double unit = n.generator() / 4294967295.0;   // 0..1, the same on every platform
  return x + n.amplitude * (2.0 * unit - 1.0);
}

void rest(DutGain&) {}
void rest(DutFilter& f) {
  for (Biquad& s : f.sections) s.z1 = s.z2 = 0;
}
void rest(DutConvolution& c) {
  std::fill(c.history.begin(), c.history.end(), 0.0f);
  c.pos = 0;
}
void rest(DutNoise& n) { n.generator.seed(noise_seed); }

}  // namespace

std::vector<std::string> dut_input_files(std::string_view text) {
  std::vector<std::string> files;
  for (std::string_view stage : split(trim(text), ',')) {
    stage = trim(stage);
    if (stage.substr(0, 3) == "ir:" && stage.size() > 3) files.emplace_back(stage.substr(3));
  }
  return files;
}

bool Dut::configure(std::string_view text, std::string* message) {
  text = trim(text);
  if (text.empty()) text = dut_default_chain;
  std::vector<DutStage> chain;
  for (std::string_view stage : split(text, ','))
    if (!parse_stage(trim(stage), &chain, message)) return false;
  stages_ = std::move(chain);
  return true;
}

double Dut::process(double x) {
  for (DutStage& stage : stages_) x = std::visit([x](auto& s) { return run(s, x); }, stage);
  return x;
}

void Dut::reset() {
  for (DutStage& stage : stages_) std::visit([](auto& s) { rest(s); }, stage);
}

// ---- Sections ----------------------------------------------------------------------------
// Second-order sections after R. Bristow-Johnson's audio-EQ cookbook: w0 = 2 pi f0 / fs,
// alpha = sin(w0) / (2 Q), A = 10^(dB / 40); every coefficient divided by a0.

namespace {

struct Angles { double cos_w0, alpha; };

Angles angles(double hz, double q, double rate) {
  const double w0 = 2.0 * std::numbers::pi * hz / rate;
  return {std::cos(w0), std::sin(w0) / (2.0 * q)};
}

Biquad normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
  Biquad s;
  s.b0 = b0 / a0; s.b1 = b1 / a0; s.b2 = b2 / a0; s.a1 = a1 / a0; s.a2 = a2 / a0;
  return s;
}

// First-order Butterworth section by the bilinear transform with the cutoff prewarped:
// K = tan(pi f0 / fs).
Biquad first_order(bool highpass, double hz, double rate) {
  const double k = std::tan(std::numbers::pi * hz / rate);
  Biquad s;
  s.b0 = highpass ? 1.0 / (1.0 + k) : k / (1.0 + k);
  s.b1 = highpass ? -s.b0 : s.b0;
  s.a1 = (k - 1.0) / (k + 1.0);
  return s;
}

}  // namespace

Biquad biquad_lowpass(double hz, double q, double rate) {
  const Angles a = angles(hz, q, rate);
  const double b = (1.0 - a.cos_w0) / 2.0;
  return normalised(b, 2.0 * b, b, 1.0 + a.alpha, -2.0 * a.cos_w0, 1.0 - a.alpha);
}

Biquad biquad_highpass(double hz, double q, double rate) {
  const Angles a = angles(hz, q, rate);
  const double b = (1.0 + a.cos_w0) / 2.0;
  return normalised(b, -2.0 * b, b, 1.0 + a.alpha, -2.0 * a.cos_w0, 1.0 - a.alpha);
}

Biquad biquad_bandpass(double hz, double q, double rate) {
  const Angles a = angles(hz, q, rate);
  return normalised(a.alpha, 0.0, -a.alpha, 1.0 + a.alpha, -2.0 * a.cos_w0, 1.0 - a.alpha);
}

Biquad biquad_notch(double hz, double q, double rate) {
  const Angles a = angles(hz, q, rate);
  return normalised(1.0, -2.0 * a.cos_w0, 1.0, 1.0 + a.alpha, -2.0 * a.cos_w0, 1.0 - a.alpha);
}

Biquad biquad_peak(double hz, double q, double gain_db, double rate) {
  const Angles a = angles(hz, q, rate);
  const double amp = std::pow(10.0, gain_db / 40.0);
  return normalised(1.0 + a.alpha * amp, -2.0 * a.cos_w0, 1.0 - a.alpha * amp,
                    1.0 + a.alpha / amp, -2.0 * a.cos_w0, 1.0 - a.alpha / amp);
}

// A Butterworth filter of order N as a cascade: one cookbook section per pole pair, with
// Q = 1 / (2 cos psi) for the pair's angle psi from the negative real axis - (k + 1/2) pi / N
// for even N, k pi / N for odd N - and a first-order section for the real pole of an odd N.
// The sections share the prewarped cutoff, so the cascade is the bilinear transform of the
// analogue prototype: -3 dB at the cutoff for every order.
std::vector<Biquad> butterworth(bool highpass, double hz, int order, double rate) {
  std::vector<Biquad> sections;
  for (int k = 0; k < order / 2; ++k) {
    const double psi = order % 2 == 0 ? (k + 0.5) * std::numbers::pi / order
                                      : (k + 1) * std::numbers::pi / order;
    const double q = 1.0 / (2.0 * std::cos(psi));
    sections.push_back(highpass ? biquad_highpass(hz, q, rate) : biquad_lowpass(hz, q, rate));
  }
  if (order % 2 == 1) sections.push_back(first_order(highpass, hz, rate));
  return sections;
}

double Biquad::magnitude_at(double hz, double rate) const {
  const double w = 2.0 * std::numbers::pi * hz / rate;
  // H(e^jw) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2)
  const double c1 = std::cos(w), s1 = std::sin(w), c2 = std::cos(2 * w), s2 = std::sin(2 * w);
  const double nr = b0 + b1 * c1 + b2 * c2, ni = -(b1 * s1 + b2 * s2);
  const double dr = 1.0 + a1 * c1 + a2 * c2, di = -(a1 * s1 + a2 * s2);
  return std::sqrt((nr * nr + ni * ni) / (dr * dr + di * di));
}

std::vector<float> dut_resample(const std::vector<float>& in, double from_hz, double to_hz,
                                size_t max_taps) {
  if (in.empty()) return {};
  if (from_hz == to_hz) return {in.begin(), in.begin() + std::min(in.size(), max_taps)};
  const double step = from_hz / to_hz;                       // input samples per output sample
  const double scale = from_hz / to_hz;
  const size_t count = std::min(max_taps, static_cast<size_t>((in.size() - 1) / step) + 1);
  std::vector<float> out(count);
  for (size_t i = 0; i < count; ++i) {
    const double at = i * step;
    const size_t j = static_cast<size_t>(at);
    const double frac = at - j;
    const double next = j + 1 < in.size() ? in[j + 1] : 0.0;
    out[i] = static_cast<float>(scale * (in[j] * (1.0 - frac) + next * frac));
  }
  return out;
}

// The taps' bound keeps the convolution's float sums finite whatever the file holds: 4096 taps
// of 1000 on a full-scale line sample sum to about 1.3e11.
bool dut_impulse_response(const WavSound& sound, double rate_hz, size_t max_taps,
                          std::vector<float>* taps, std::string* message) {
  if (sound.samples.empty() || sound.rate_hz == 0) {
    *message = "holds no samples";
    return false;
  }
  std::vector<float> out = dut_resample(sound.samples, sound.rate_hz, rate_hz, max_taps);
  for (size_t i = 0; i < out.size(); ++i)
    if (!(std::fabs(out[i]) <= dut_max_ir_tap)) {
      *message = "tap " + std::to_string(i) + " of the impulse response is " + std::to_string(out[i]) +
                 "; taps must lie within +-1000 (full scale is 1)";
      return false;
    }
  *taps = std::move(out);
  return true;
}

bool dut_load_impulse_response(const std::string& path, double rate_hz, size_t max_taps,
                               std::vector<float>* taps, std::string* message) {
  WavSound sound;
  if (!wav_read(path, WavChannelUse::first, &sound, message)) return false;
  std::string why;
  if (dut_impulse_response(sound, rate_hz, max_taps, taps, &why)) return true;
  *message = "\"" + path + "\" " + why;
  return false;
}
