// WAV files: a streaming 16-bit PCM writer, and a reader of the common kinds (PCM 8/16/24/32-bit,
// IEEE float 32/64, plain or WAVE_FORMAT_EXTENSIBLE, any channel count and rate).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Writes 16-bit PCM as it comes, in pieces of 64 KiB; the sizes in the header are filled in by
// close. A file cannot describe more than 4 GiB of data: samples beyond that are dropped and
// close reports it. When a write fails (a full disk) nothing more is written, failed() says so
// at once, and close makes the header describe the whole frames that reached the file, so that
// the recording up to then plays.
class WavWriter {
 public:
  WavWriter() = default;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  ~WavWriter() { close(nullptr); }

  bool open(const std::string& path, uint32_t rate_hz, uint16_t channels, std::string* message);
  void write(const int16_t* samples, size_t count);   // interleaved when more than one channel
  bool close(std::string* message);                   // false (with message) when writing failed
  bool is_open() const { return file_ != nullptr; }
  uint64_t data_bytes() const { return data_bytes_; }
  bool failed() const { return failed_; }
  std::string failure() const;   // what failed and what the file keeps, once failed()

 private:
  void flush_pending();

  std::FILE* file_ = nullptr;   // unbuffered: pending_ is the buffer, so a failure shows what reached the file
  std::string path_;
  uint32_t rate_hz_ = 0;
  uint16_t channels_ = 0;
  uint64_t data_bytes_ = 0;   // sample bytes written so far
  uint64_t on_disk_bytes_ = 0;   // of those, the bytes the file took
  std::vector<uint8_t> pending_;   // sample bytes not yet handed to the file
  int error_ = 0;             // errno of the failed write
  bool failed_ = false;       // a write failed (disk full, ...)
  bool overflowed_ = false;   // more data came than a WAV file can hold
  bool regular_ = true;       // a regular file, whose header can be rewritten (else a device)
};

bool wav_write_file(const std::string& path, const int16_t* samples, size_t count, uint32_t rate_hz,
                    uint16_t channels, std::string* message);

enum class WavChannelUse { mix, first };   // several channels: their average, or the first only

struct WavSound {
  uint32_t rate_hz = 0;
  uint16_t channels = 0;          // as in the file
  uint16_t bits_per_sample = 0;   // as in the file
  bool is_float = false;
  std::vector<float> samples;     // one per frame, full scale is +-1
};

// Reads a whole file. A malformed or unsupported file is refused with a message naming the
// file and what is wrong; nothing is read beyond the end of the file or of any chunk.
bool wav_read(const std::string& path, WavChannelUse use, WavSound* sound, std::string* message);
bool wav_parse(const uint8_t* data, size_t size, WavChannelUse use, WavSound* sound, std::string* message);
