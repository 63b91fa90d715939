/*
 * Turns 16-bit samples into a WAV file as they arrive, and turns WAV data back into one float per
 * frame. The writer puts down a header with a data size of zero, gathers samples in a 64 KiB
 * buffer, and on closing flushes the rest and rewrites the header with the real size. Its error
 * flag is sticky: once set, later writes do nothing until the next open. The reader locates the
 * chunks, checks the format, then decodes, and each step relies on the checks of the one before
 * it.
 */
#include "formats/wav.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include "formats/file_read.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Little-endian fields, as RIFF stores them.

void put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
// put16 keeps only the low 16 bits of what it is given, so the low half needs no mask: 0x00012345
// is stored as 45 23 01 00.
void put32(uint8_t* p, uint32_t v) { put16(p, v); put16(p + 2, v >> 16); }
uint32_t get16(const uint8_t* p) { return p[0] | uint32_t(p[1]) << 8; }
uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }

constexpr size_t header_bytes = 44;   // RIFF header, 16-byte fmt chunk, data chunk header
// The RIFF size field holds the data size plus 36 and has 32 bits, so the data may take at most
// 4294967295 - 36 = 4294967259 bytes.
constexpr uint64_t max_data_bytes = 0xFFFFFFFFull - (header_bytes - 8);
constexpr size_t pending_max_bytes = 65536;   // the writer's own buffer: about 0.66 s of the chip's mono sound

// The canonical header of 16-bit PCM; data_bytes goes into both size fields.
void make_header(uint8_t* h, uint32_t rate_hz, uint16_t channels, uint32_t data_bytes) {
  std::memcpy(h, "RIFF", 4);
  // This size leaves out the first 8 bytes of the file: with 1000 data bytes it is 1036, while the
  // field at 40 says 1000.
  put32(h + 4, uint32_t(header_bytes - 8 + data_bytes));
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);
  put16(h + 20, 1);                        // PCM
  put16(h + 22, channels);
  put32(h + 24, rate_hz);
  put32(h + 28, rate_hz * channels * 2);   // bytes per second
  put16(h + 32, channels * 2);             // bytes per frame
  put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, data_bytes);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Writer

bool WavWriter::open(const std::string& path, uint32_t rate_hz, uint16_t channels, std::string* message) {
  // A recording still open is finished first, and any error from that is dropped.
  close(nullptr);
  file_ = open_output_file(path, &regular_, message);
  if (file_ == nullptr) return false;
  // setvbuf has to come before any other operation on the stream, hence before the header is
  // written.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  path_ = path;
  rate_hz_ = rate_hz;
  channels_ = channels;
  data_bytes_ = on_disk_bytes_ = 0;
  error_ = 0;
  pending_.clear();
  pending_.reserve(pending_max_bytes);
  failed_ = overflowed_ = false;
  uint8_t header[header_bytes];
  make_header(header, rate_hz, channels, 0);
  // Cleared so that an old errno is not taken for the cause; EIO stands in when fwrite sets none.
  errno = 0;
  // A failed header write does not make open fail: the file stays open with failed_ set, write
  // then ignores its samples, and close reports the error.
  if (std::fwrite(header, 1, sizeof header, file_) != sizeof header) {
    failed_ = true;
    error_ = errno ? errno : EIO;
  }
  return true;
}

// Hands the pending bytes to the file; on a failure the bytes the file took are counted and
// the rest dropped, and nothing more is written.
void WavWriter::flush_pending() {
  if (pending_.empty() || failed_) return;
  errno = 0;
  const size_t n = std::fwrite(pending_.data(), 1, pending_.size(), file_);
  // Counts sample bytes only; the 44 header bytes are not included, and close and failure rely on
  // that.
  on_disk_bytes_ += n;
  if (n != pending_.size()) {
    failed_ = true;
    error_ = errno ? errno : EIO;
  }
  pending_.clear();
}

// Takes count single samples, not frames. Nothing is returned: the caller learns of a failure from
// failed() or from close.
void WavWriter::write(const int16_t* samples, size_t count) {
  if (file_ == nullptr || failed_) return;
  // Added in 64 bits so that the sum cannot wrap past the limit. Only the samples that still fit
  // are kept; once the limit is reached, count becomes 0 on each further call.
  if (data_bytes_ + uint64_t{count} * 2 > max_data_bytes) {
    overflowed_ = true;
    count = size_t((max_data_bytes - data_bytes_) / 2);
  }
  for (size_t i = 0; i < count; i++) {
    uint8_t b[2];
    // Splitting each sample into bytes gives little-endian data whatever the byte order of the
    // machine.
    put16(b, uint16_t(samples[i]));
    pending_.push_back(b[0]);
    pending_.push_back(b[1]);
    if (pending_.size() >= pending_max_bytes) flush_pending();
  }
  data_bytes_ += uint64_t{count} * 2;
}

// Works out the playing time from whole frames only. At 44100 Hz stereo, 176402 bytes on disk
// round down to 176400, which is 44100 frames or "1.0" s. The fields it reads outlast close, so it
// can be called afterwards until the next open.
std::string WavWriter::failure() const {
  const uint32_t frame_bytes = channels_ * 2u;
  const uint64_t kept = frame_bytes ? on_disk_bytes_ / frame_bytes * frame_bytes : 0;
  const double kept_s = rate_hz_ && frame_bytes ? double(kept / frame_bytes) / rate_hz_ : 0.0;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", kept_s);
  return "writing " + path_ + " failed: " + std::strerror(error_) + "; the file keeps the first " + seconds +
         " s";
}

// The header is rewritten in place at the start of the file, which needs no new space on a full
// disk; after a failure it counts the whole frames the file took, and a part-written frame is
// cut off. A device takes the stream as it comes: its header, written first, cannot be gone
// back to.
bool WavWriter::close(std::string* message) {
  // Closing twice is harmless, so the destructor can follow an explicit close.
  if (file_ == nullptr) return true;
  flush_pending();
  // Read only after the flush, since that last write can be the one that fails.
  const bool write_failed = failed_;
  const uint32_t frame_bytes = channels_ * 2u;
  const uint64_t kept = write_failed ? on_disk_bytes_ / frame_bytes * frame_bytes : data_bytes_;
  uint8_t header[header_bytes];
  make_header(header, rate_hz_, channels_, uint32_t(kept));
  errno = 0;
  bool header_ok = !regular_ || (std::fseek(file_, 0, SEEK_SET) == 0 &&
                                 std::fwrite(header, 1, sizeof header, file_) == sizeof header);
  // Needed only after a failed write: the file is cut to 44 + kept bytes, so its length agrees
  // with the sizes in the header.
  if (regular_ && write_failed && header_ok) header_ok = ::ftruncate(::fileno(file_), off_t(header_bytes + kept)) == 0;
  // Saved before fclose, which may change errno.
  const int header_error = errno;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  pending_ = {};
  // The first cause wins: a failed write, then a failed header or fclose, then the size limit.
  // Reaching the limit also returns false, although the file was completed.
  if (message && write_failed) *message = failure();
  else if (message && !(header_ok && closed)) *message = "writing " + path_ + " failed: " + std::strerror(header_error ? header_error : errno);
  else if (message && overflowed_) *message = path_ + ": stopped at the 4 GiB limit of a WAV file";
  return !write_failed && header_ok && closed && !overflowed_;
}

// The result comes from close alone, because write reports nothing and the last samples may still
// be in the buffer until then.
bool wav_write_file(const std::string& path, const int16_t* samples, size_t count, uint32_t rate_hz,
                    uint16_t channels, std::string* message) {
  WavWriter writer;
  if (!writer.open(path, rate_hz, channels, message)) return false;
  writer.write(samples, count);
  return writer.close(message);
}

// ---------------------------------------------------------------------------------------------
// Reader

namespace {

constexpr uint16_t format_pcm = 1;
constexpr uint16_t format_float = 3;
constexpr uint16_t format_extensible = 0xFFFE;
// Bytes 2-15 of the KSDATAFORMAT_SUBTYPE GUIDs; bytes 0-1 hold the plain format tag.
constexpr uint8_t subformat_tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// 1 GiB, the limit wav_read passes for a file, which is held in memory as a whole before it is
// parsed.
constexpr size_t max_file_bytes = size_t(1) << 30;

// The fmt chunk fields that decoding needs. Once parse_format has succeeded, tag is PCM or float,
// never extensible, and block_align is not zero.
struct Format {
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t rate_hz = 0;
  uint16_t block_align = 0;
  uint16_t bits = 0;
};

// Returns false so that a check can report and leave in one statement; a null message is allowed.
bool fail(std::string* message, const std::string& text) {
  if (message) *message = text;
  return false;
}

bool parse_format(const uint8_t* p, uint32_t size, Format* f, std::string* message) {
  if (size < 16) return fail(message, "fmt chunk too short");
  f->tag = uint16_t(get16(p));
  f->channels = uint16_t(get16(p + 2));
  f->rate_hz = get32(p + 4);
  f->block_align = uint16_t(get16(p + 12));
  f->bits = uint16_t(get16(p + 14));
  if (f->tag == format_extensible) {
    // The sub-format GUID fills bytes 24-39, so the chunk needs 40 bytes, and its extension size
    // at 16 must be at least 22. The tag inside the GUID then replaces the extensible one.
    if (size < 40 || get16(p + 16) < 22) return fail(message, "extensible fmt chunk too short");
    if (std::memcmp(p + 26, subformat_tail, sizeof subformat_tail) != 0) return fail(message, "unknown extensible sub-format");
    f->tag = uint16_t(get16(p + 24));
  }
  const bool pcm = f->tag == format_pcm && (f->bits == 8 || f->bits == 16 || f->bits == 24 || f->bits == 32);
  const bool flt = f->tag == format_float && (f->bits == 32 || f->bits == 64);
  if (!pcm && !flt) {
    return fail(message, "unsupported sample format (tag " + std::to_string(f->tag) + ", " +
                             std::to_string(f->bits) + " bits)");
  }
  // Without this check a frame size of 0 would match 0 channels below, and decode would divide by
  // zero.
  if (f->channels == 0) return fail(message, "no channels");
  if (f->rate_hz == 0) return fail(message, "sample rate 0");
  if (f->block_align != uint32_t(f->channels) * (f->bits / 8)) return fail(message, "frame size does not match the format");
  return true;
}

// One sample at p, full scale +-1.
double sample_value(const uint8_t* p, const Format& f) {
  if (f.tag == format_float) {
    if (f.bits == 32) {
      // The value is built from its bytes and copied with memcpy, so p needs no alignment.
      const uint32_t bits = get32(p);
      float v;
      std::memcpy(&v, &bits, sizeof v);
      return v;
    }
    const uint64_t bits = get32(p) | uint64_t(get32(p + 4)) << 32;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  switch (f.bits) {
    // Byte 0 gives -1, 128 gives 0 and 192 gives 0.5.
    case 8: return (int(p[0]) - 128) / 128.0;   // 8-bit PCM is unsigned
    case 16: return int16_t(get16(p)) / 32768.0;
    // The three bytes go to the top of a 32-bit word so that the sign bit lands in place: 00 00 80
    // becomes 0x80000000, which is -1.
    case 24: return int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) / 2147483648.0;
    default: return int32_t(get32(p)) / 2147483648.0;
  }
}

// Reduces each frame to one value, either the first channel or the mean of all: 0.5 and -0.25 mix
// to 0.125. An empty data chunk gives no samples and still succeeds.
bool decode(const uint8_t* data, uint32_t size, const Format& f, WavChannelUse use, WavSound* sound,
            std::string* message) {
  if (size % f.block_align != 0) return fail(message, "data chunk ends inside a sample frame");
  const size_t frames = size / f.block_align;
  const size_t bytes = f.bits / 8;
  const uint16_t used = use == WavChannelUse::first ? 1 : f.channels;
  sound->samples.resize(frames);
  for (size_t i = 0; i < frames; i++) {
    const uint8_t* frame = data + i * f.block_align;
    double sum = 0;
    for (uint16_t c = 0; c < used; c++) sum += sample_value(frame + c * bytes, f);
    const float value = float(sum / used);
    // A 64-bit float beyond the range of a 32-bit one would become infinite here.
    if (!std::isfinite(sum) || !std::isfinite(value))
      return fail(message, "sample " + std::to_string(i) + " is not a finite number in the range of a 32-bit float");
    sound->samples[i] = value;
  }
  return true;
}

// Pointers into the caller's buffer, valid only as long as it is.
struct Chunks {
  const uint8_t* format = nullptr;
  uint32_t format_size = 0;
  const uint8_t* data = nullptr;
  uint32_t data_size = 0;
};

// Walks the chunks between the WAVE tag and the end, keeping the first fmt and data chunks.
bool find_chunks(const uint8_t* p, size_t end, Chunks* chunks, std::string* message) {
  size_t at = 12;
  while (at + 8 <= end) {
    const uint32_t size = get32(p + at + 4);
    const std::string id(reinterpret_cast<const char*>(p + at), 4);
    // Compared in 64 bits so that a huge size cannot wrap. This applies to every chunk, so a bad
    // one after the sound data also refuses the file.
    if (uint64_t(at) + 8 + size > end) return fail(message, "the '" + id + "' chunk runs past the end of the file");
    if (id == "fmt " && chunks->format == nullptr) {
      chunks->format = p + at + 8;
      chunks->format_size = size;
    }
    if (id == "data" && chunks->data == nullptr) {
      chunks->data = p + at + 8;
      chunks->data_size = size;
    }
    // A 5-byte chunk advances by 8 + 5 + 1 = 14. If the last chunk lacks its padding byte, the
    // position passes the end and the loop simply stops.
    at += 8 + uint64_t(size) + (size & 1);   // chunks are padded to an even size
  }
  if (chunks->format == nullptr) return fail(message, "no fmt chunk");
  if (chunks->data == nullptr) return fail(message, "no data chunk");
  return true;
}

}  // namespace

// Decodes into a local WavSound and moves it out at the end, so *sound is unchanged on failure.
bool wav_parse(const uint8_t* data, size_t size, WavChannelUse use, WavSound* sound, std::string* message) {
  if (size < 12) return fail(message, "too short for a WAV file");
  if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
    return fail(message, "not a WAV file (no RIFF/WAVE header)");
  }
  // Anything after the end the RIFF header gives is not part of the file's sound.
  const uint64_t riff_end = 8 + uint64_t(get32(data + 4));
  // A RIFF size too small to cover the WAVE tag, such as 0, or one reaching past the buffer is
  // ignored, and the whole buffer is searched.
  const size_t end = riff_end >= 12 && riff_end < size ? size_t(riff_end) : size;
  Chunks chunks;
  Format f;
  if (!find_chunks(data, end, &chunks, message)) return false;
  if (!parse_format(chunks.format, chunks.format_size, &f, message)) return false;
  WavSound out;
  out.rate_hz = f.rate_hz;
  out.channels = f.channels;
  out.bits_per_sample = f.bits;
  out.is_float = f.tag == format_float;
  if (!decode(chunks.data, chunks.data_size, f, use, &out, message)) return false;
  *sound = std::move(out);
  return true;
}

// The parser's messages do not name the file, so the path is put in front of them here.
bool wav_read(const std::string& path, WavChannelUse use, WavSound* sound, std::string* message) {
  std::vector<uint8_t> bytes;
  if (!read_regular_file(path, max_file_bytes, &bytes, message)) return false;
  std::string why;
  if (wav_parse(bytes.data(), bytes.size(), use, sound, &why)) return true;
  return fail(message, path + ": " + why);
}
