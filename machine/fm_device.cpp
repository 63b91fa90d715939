#include "machine/fm_device.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "formats/file_read.h"
#include "formats/opl_log.h"
#include "formats/wav.h"
#include "machine/clock.h"
#include "machine/line_out.h"
#include "machine/ports.h"

namespace {

// One of the chip's two timers. Between register writes a running timer overflows every
// period, the first time one period after it was started; an overflow while unmasked sets the
// flag, which stays set until register 0x04 bit 7 clears it. A preset written while the timer
// runs counts as if it had been there since the start (the chip would take it at the next
// overflow); programs set the preset before they start the timer.
struct FmTimer {
  uint32_t tick_us = 0;
  uint8_t preset = 0;        // register 0x02 / 0x03: the count restarts from here
  bool running = false;      // register 0x04 bit 0 / 1
  bool masked = false;       // register 0x04 bit 6 / 5
  bool flag = false;         // status bit 6 / 5
  uint64_t started_us = 0;   // when the count was last started
  uint64_t watched_us = 0;   // overflows after this moment count (start, unmask, flag reset)

  uint64_t period_us() const { return uint64_t(256 - preset) * tick_us; }

  // Brings the flag up to the moment now_us.
  void catch_up(uint64_t now_us) {
    if (!running || masked || flag || now_us < watched_us) return;
    const uint64_t period = period_us();
    const uint64_t next = started_us + ((watched_us - started_us) / period + 1) * period;
    if (now_us >= next) flag = true;
  }
};

struct FmDevice {
  FmTimeSource now_us = nullptr;
  uint8_t address = 0;                         // the register selected by the last 0x388 write
  FmTimer timer1{fm_timer1_tick_us};
  FmTimer timer2{fm_timer2_tick_us};
  WavWriter wav;                               // written by the rendering thread under the line lock
  std::string wav_path;
  bool wav_reported = false;                   // its failure was reported when it happened
  std::FILE* log = nullptr;                    // line-buffered: each line reaches the file as it is written
  std::string log_path;
  uint64_t log_kept_bytes = 0;                 // the whole lines the file took
  bool log_failed = false;                     // a line could not be written; no more are
};

FmDevice fm;

uint64_t now_us() { return fm.now_us ? fm.now_us() : 0; }

// Register 0x04: bit 7 clears both flags and changes nothing else; otherwise bits 6 and 5 mask
// timers 1 and 2, and bits 0 and 1 start (count from the preset) or stop them.
void write_timer_control(uint8_t value, uint64_t t) {
  fm.timer1.catch_up(t);
  fm.timer2.catch_up(t);
  if (value & 0x80) {
    for (FmTimer* timer : {&fm.timer1, &fm.timer2}) {
      timer->flag = false;
      timer->watched_us = t;
    }
    return;
  }
  const auto set = [t](FmTimer& timer, bool masked, bool run) {
    if (!run) timer.running = false;
    if (run && !timer.running) {
      timer.running = true;
      timer.started_us = timer.watched_us = t;
    }
    if (timer.masked && !masked) timer.watched_us = t;
    timer.masked = masked;
  };
  set(fm.timer1, value & 0x40, value & 0x01);
  set(fm.timer2, value & 0x20, value & 0x02);
}

uint8_t status_at(uint64_t t) {
  fm.timer1.catch_up(t);
  fm.timer2.catch_up(t);
  uint8_t status = 0;
  if (fm.timer1.flag) status |= 0x40;
  if (fm.timer2.flag) status |= 0x20;
  if (status) status |= 0x80;
  return status;
}

void write_log_line(const std::string& line);

void write_data(uint8_t value) {
  const uint64_t t = now_us();
  const uint64_t sample = line_write_register(line_sample_at_us(t), fm.address, value);
  switch (fm.address) {
    case 0x02: fm.timer1.catch_up(t); fm.timer1.preset = value; break;
    case 0x03: fm.timer2.catch_up(t); fm.timer2.preset = value; break;
    case 0x04: write_timer_control(value, t); break;
    default: break;
  }
  if (fm.log) write_log_line(opl_log_write_line(sample, fm.address, value));
}

// A full disk is reported when it happens; the file keeps the whole lines it took, and a line
// it took only part of is cut off, so that what is there reads as a log.
void write_log_line(const std::string& line) {
  if (fm.log_failed) return;
  errno = 0;
  if (std::fputs(line.c_str(), fm.log) != EOF && std::fflush(fm.log) == 0) {
    fm.log_kept_bytes += line.size();
    return;
  }
  const int error = errno ? errno : EIO;
  fm.log_failed = true;
  if (::ftruncate(::fileno(fm.log), static_cast<off_t>(fm.log_kept_bytes)) != 0) {
    // a device or a pipe keeps what it took
  }
  std::fprintf(stderr, "SONOPROBE_OPL_LOG: writing %s failed: %s; the log keeps the lines before\n",
               fm.log_path.c_str(), std::strerror(error));
}

// Called by the rendering thread; the failure is reported once, when it happens.
void record_samples(const int16_t* samples, size_t n) {
  fm.wav.write(samples, n);
  if (fm.wav.failed() && !fm.wav_reported) {
    fm.wav_reported = true;
    std::fprintf(stderr, "SONOPROBE_WAV: %s\n", fm.wav.failure().c_str());
  }
}

uint8_t read_port(uint16_t port) { return fm_device_read(port); }
void write_port(uint16_t port, uint8_t value) { fm_device_write(port, value); }

}  // namespace

void fm_device_attach() {
  fm_device_set_time_source(clock_us);
  fm_device_reset();
  port_register(fm_address_port, 2, read_port, write_port);
}

void fm_device_detach() { port_unregister(fm_address_port, 2); }

void fm_device_set_time_source(FmTimeSource source) { fm.now_us = source; }

void fm_device_reset() {
  fm.address = 0;
  fm.timer1 = FmTimer{fm_timer1_tick_us};
  fm.timer2 = FmTimer{fm_timer2_tick_us};
  line_reset();
}

uint8_t fm_device_read(uint16_t port) {
  if (port == fm_address_port) return status_at(now_us());
  return 0xFF;
}

void fm_device_write(uint16_t port, uint8_t value) {
  if (port == fm_address_port) fm.address = value;
  if (port == fm_data_port) write_data(value);
}

bool fm_device_open_recordings(const std::string& wav, const std::string& log, std::string* message) {
  fm_device_close_recordings();
  std::string why;
  if (!wav.empty() && !fm.wav.open(wav, line_rate_hz, 1, &why)) {
    if (message) *message = "SONOPROBE_WAV: " + why;
    return false;
  }
  if (!log.empty()) {
    std::string why;
    fm.log = open_output_file(log, nullptr, &why);
    if (fm.log) std::setvbuf(fm.log, nullptr, _IOLBF, BUFSIZ);
    fm.log_kept_bytes = 0;
    fm.log_failed = false;
    if (fm.log == nullptr) {
      if (message) *message = "SONOPROBE_OPL_LOG: " + why;
      if (fm.wav.is_open()) {
        fm.wav.close(nullptr);
        std::remove(wav.c_str());
      }
      return false;
    }
    // On the real clock the log says where its sample 0 lies on the host's monotonic clock, so
    // that a capture timestamped on that clock can be laid against the writes.
    if (!clock_virtual()) {
      using namespace std::chrono;
      const auto now_us = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
      std::fprintf(fm.log, "# sample 0 at CLOCK_MONOTONIC %lld us\n", static_cast<long long>(now_us) - static_cast<long long>(clock_us()));
    }
  }
  fm.wav_path = wav;
  fm.wav_reported = false;
  fm.log_path = log;
  if (!wav.empty()) line_set_recorder(record_samples);
  return true;
}

bool fm_device_close_recordings() {
  if (!fm.wav.is_open() && fm.log == nullptr) return true;
  const uint64_t end = fm.now_us ? line_sample_at_us(fm.now_us()) : line_rendered();
  // Only the WAV file needs the samples up to the end; the log's end line needs only the count.
  if (fm.wav.is_open()) line_render_to(end);
  line_set_recorder(nullptr);
  bool ok = true;
  std::string message;
  if (fm.wav.is_open() && !fm.wav.close(&message)) {
    if (!fm.wav_reported) std::fprintf(stderr, "SONOPROBE_WAV: %s\n", message.c_str());
    ok = false;
  }
  if (fm.log) {
    // After a failed line the log has no end line: it does not hold the run to its end.
    write_log_line(opl_log_end_line(std::max(end, line_rendered())));
    errno = 0;
    const bool closed = std::fclose(fm.log) == 0;
    if (!closed && !fm.log_failed)
      std::fprintf(stderr, "SONOPROBE_OPL_LOG: writing %s failed: %s; the log is incomplete\n",
                   fm.log_path.c_str(), std::strerror(errno ? errno : EIO));
    ok = ok && closed && !fm.log_failed;
    fm.log = nullptr;
  }
  return ok;
}
