// The PulseAudio backend. Every stream callback runs on the threaded main loop's own thread; the
// program's thread takes the loop's lock for each call it makes.
//
// Sections: state - waiting on the loop - devices - the output and its rest - capture -
// connecting - the backend.
#include "host/audio_pulse.h"

#include <pthread.h>
#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "host/audio_devices.h"
#include "host/audio_mixer.h"
#include "machine/line_out.h"
#include "machine/speaker.h"

namespace {

// ---- State -----------------------------------------------------------------------------------

// The output's first buffer, and the most it grows to after underruns.
constexpr uint32_t first_buffer_ms = 10;
constexpr uint32_t most_buffer_ms = 100;
// The least the server asks the output for at a time (`minreq`): 64 frames at 48 kHz, 1.3 ms.
// A fill must wait until its last sample is rendered, so the sound of a register write lies a
// request behind the newest sample when it is filled. With the 10 ms target and the server
// sharing it out (PA_STREAM_ADJUST_LATENCY: half of what two requests leave goes to the sink),
// the null sink then runs at 3.7 ms and asks for 2 ms every 2 ms. Against 256 frames (the
// sink at its least, 0.5 ms, asking 5.5 ms every 5.5 ms): 7.1-7.4 ms from a key-on to the
// monitor while playing instead of 12.1, and the server's sink thread woken 550 times a second
// instead of 2,200.
constexpr uint32_t output_pace_frames_at_48k = 64;
// The capture's fragments: 256 frames at 48 kHz, 5.3 ms.
constexpr uint32_t capture_pace_frames_at_48k = 256;
constexpr uint8_t capture_channels = 2;   // averaged to the line input's one by the mixer
// The output rests after this much silence in a row: long enough that the pauses of a session
// in use (between sweeps, between a tone switched off and on) do not make it rest and wake each
// time; what matters is the program left alone for minutes.
constexpr uint32_t rest_after_ms = 5000;
// How long a server that took the connection may take to answer it. A stopped server would
// otherwise hold start-up for as long as it stays stopped.
constexpr pa_usec_t answer_wait_us = 1'500'000;   // the message below says 1.5 s
constexpr uint64_t device_check_interval_us = 250'000;

struct Device {
  std::string shown;    // the name the user sees and chooses by
  std::string server;   // the server's own name of the sink or source
  uint32_t rate_hz;     // the rate it runs at
};

struct Stream {
  pa_stream* stream = nullptr;
  std::atomic<bool> failed{false};
  int frames = 0;                  // the pace: frames per fill or per fragment
};

struct PulseState {
  bool asked = false;              // available() was asked: a connection was tried
  bool unanswered = false;         // a server took the connection but never answered
  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  // The capture's connection of its own. PipeWire's PulseAudio service sends a client its
  // capture only when nothing else waits to go out to that client, and on a shared connection
  // the output's requests, one every few milliseconds, nearly always do: the capture then came
  // in bursts of up to 2.5 s, held back that long.
  pa_context* capture_context = nullptr;
  Stream output, capture;
  bool output_open = false, capture_open = false;
  std::string output_shown, capture_shown;   // as the device lists show them
  Device output_device;            // what the output plays on (kept for connecting again)
  uint64_t silent_frames = 0;      // the output's frames in a row that were all silence
  std::atomic<bool> resting{false};  // the output stream is released until sound comes
  bool waking_write = false;       // the next request is the first after a rest
  pa_time_event* rest = nullptr;   // releases the output, out of its own callback
  uint32_t rate_hz = 48000;        // the output's
  uint32_t capture_rate_hz = 48000;
  size_t pace = 0;                 // the output's fill, frames
  bool raised = false;             // the loop thread's priority was raised
  bool grow = true;                // false when the user set PULSE_LATENCY_MSEC
  std::atomic<uint32_t> buffer_ms{0};
  uint32_t reported_buffer_ms = 0; // the buffer as last reported
  std::atomic<uint32_t> latency_us{0};   // the server's part of the output latency, last asked
  uint64_t last_check_us = 0;      // steady time of the last look for a lost stream
} pulse;

// ---- Waiting on the loop (with its lock held) ------------------------------------------------

void signal_loop() { pa_threaded_mainloop_signal(pulse.loop, 0); }

void context_changed(pa_context*, void*) { signal_loop(); }

// Waits for an operation the loop carries out; its callback signals.
void finish(pa_operation* op) {
  if (!op) return;
  while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(pulse.loop);
  pa_operation_unref(op);
}

void forget(pa_operation* op) {
  if (op) pa_operation_unref(op);
}

class Locked {
 public:
  Locked() { pa_threaded_mainloop_lock(pulse.loop); }
  ~Locked() { pa_threaded_mainloop_unlock(pulse.loop); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

// ---- Devices ---------------------------------------------------------------------------------

struct DeviceList {
  std::vector<Device> devices;
};

void add_device(DeviceList* list, const char* description, const char* name, uint32_t rate_hz) {
  list->devices.push_back({audio_shown_name(description ? description : "", name), name, rate_hz});
}

void sink_found(pa_context*, const pa_sink_info* info, int eol, void* data) {
  if (eol) return signal_loop();
  add_device(static_cast<DeviceList*>(data), info->description, info->name, info->sample_spec.rate);
}

void source_found(pa_context*, const pa_source_info* info, int eol, void* data) {
  if (eol) return signal_loop();
  add_device(static_cast<DeviceList*>(data), info->description, info->name, info->sample_spec.rate);
}

void server_found(pa_context*, const pa_server_info* info, void* data) {
  auto* names = static_cast<std::pair<std::string, std::string>*>(data);
  if (info->default_sink_name) names->first = info->default_sink_name;
  if (info->default_source_name) names->second = info->default_source_name;
  signal_loop();
}

std::vector<Device> list_devices(bool capture) {
  if (!pulse.context) return {};
  DeviceList list;
  std::pair<std::string, std::string> defaults;
  Locked hold;
  finish(pa_context_get_server_info(pulse.context, server_found, &defaults));
  finish(capture ? pa_context_get_source_info_list(pulse.context, source_found, &list)
                 : pa_context_get_sink_info_list(pulse.context, sink_found, &list));
  const std::string& chosen = capture ? defaults.second : defaults.first;
  std::stable_partition(list.devices.begin(), list.devices.end(),
                        [&](const Device& d) { return d.server == chosen; });
  return list.devices;
}

std::vector<std::string> shown_names(bool capture) {
  std::vector<std::string> names;
  for (const Device& d : list_devices(capture)) names.push_back(d.shown);
  return names;
}

// The device shown as `shown`, or the default one for "". A stream runs at its device's own
// rate: the server need not resample it, nor switch the device to another rate (which can hold
// a device up for a moment, even seconds).
bool find_device(const std::string& shown, bool capture, Device* device, std::string* message) {
  std::vector<Device> devices = list_devices(capture);   // the default first
  const Device* d = nullptr;
  for (const Device& each : devices)
    if (shown.empty() || each.shown == shown) {
      d = &each;
      break;
    }
  if (d) *device = *d;
  else if (message) *message = shown.empty() ? "the server has no device" : "the device \"" + shown + "\" has gone";
  return d != nullptr;
}

// ---- The output and its rest -----------------------------------------------------------------

uint32_t bytes_of_ms(uint32_t ms) { return static_cast<uint32_t>(uint64_t{pulse.rate_hz} * ms / 1000 * 2); }

pa_buffer_attr output_attr(uint32_t ms) {
  pa_buffer_attr attr;
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = bytes_of_ms(ms);
  attr.prebuf = static_cast<uint32_t>(-1);
  attr.minreq = static_cast<uint32_t>(pulse.pace * 2);
  attr.fragsize = static_cast<uint32_t>(-1);
  return attr;
}

// Round-robin real-time scheduling at a low real-time priority, as the sound server's own
// threads run; else the highest ordinary priority the program may take.
void raise_priority() {
  sched_param param{};
  param.sched_priority = 5;
  if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0) return;
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -11);
}

void start_resting();

// The first request after a rest: the server starts playing once it holds the whole buffer,
// and the line is rendered only up to now; so silence, then the sound that woke the output
// up to now (mixer_play_woken).
void write_after_rest(pa_stream* s, size_t bytes) {
  const size_t frames = std::max(bytes / 2, pulse.pace);
  std::vector<int16_t> out(frames);   // once per wake: libpulse copies it
  mixer_play_woken(out.data(), static_cast<int>(frames), 1);
  pa_stream_write(s, out.data(), frames * 2, nullptr, 0, PA_SEEK_RELATIVE);
  pulse.silent_frames = 0;
}

// The server asks for `bytes`: filled a pace's worth at a time, in one write into the server's
// own memory where it offers it (one message for the server, not one per pace). The loop's
// thread is raised to the priority audio threads get, so that a busy machine does not hold it
// up; it is woken only when the server wants sound.
void output_wanted(pa_stream* s, size_t bytes, void*) {
  if (!pulse.raised) {
    pulse.raised = true;
    raise_priority();
  }
  if (pulse.waking_write) {
    pulse.waking_write = false;
    return write_after_rest(s, bytes);
  }
  void* data = nullptr;
  size_t room = bytes;
  if (pa_stream_begin_write(s, &data, &room) < 0 || data == nullptr) return;
  const size_t frames = std::min(room, bytes) / 2;
  auto* out = static_cast<int16_t*>(data);
  for (size_t done = 0; done < frames;) {
    const int n = static_cast<int>(std::min(frames - done, pulse.pace));
    mixer_play(out + done, n, 1);
    done += static_cast<size_t>(n);
  }
  const bool silent = std::all_of(out, out + frames, [](int16_t v) { return v == 0; });
  pa_stream_write(s, data, frames * 2, nullptr, 0, PA_SEEK_RELATIVE);
  pulse.silent_frames = silent ? pulse.silent_frames + frames : 0;
  // While a capture stream runs (the host card's line input) the server is busy for it anyway, and
  // a measurement needs the output there at once: the output rests only without one.
  if (pulse.silent_frames >= uint64_t{pulse.rate_hz} * rest_after_ms / 1000 && !pulse.capture.stream && mixer_quiet())
    start_resting();
}

// The buffer after one growth: half as large again, up to the most.
uint32_t grown_ms(uint32_t ms) { return std::min(ms + ms / 2, most_buffer_ms); }

// The server played out everything it had. When that cut into sound, the listener heard a
// break, and the buffer grows so that it does not happen again; a hold-up while the output
// played only silence (at start, say) is heard by nobody and changes nothing.
void output_ran_dry(pa_stream* s, void*) {
  if (!pulse.grow || pulse.silent_frames > 0) return;
  const uint32_t now = pulse.buffer_ms.load();
  const uint32_t next = grown_ms(now);
  if (next == now) return;
  pulse.buffer_ms = next;
  pulse.latency_us += (next - now) * 1000;   // at once, before the server next tells it
  pa_buffer_attr attr = output_attr(next);
  forget(pa_stream_set_buffer_attr(s, &attr, nullptr, nullptr));
}

bool connect_stream(Stream* stream, bool capture, const std::string& server_name, bool wait,
                    std::string* message);
void close_stream(Stream* stream);

// A silent output still costs a request from the server every few ms, and the server holds its
// sink at the stream's small latency even while the stream is corked; so after a while of
// silence the stream is released altogether, and the program and the server both rest. It is
// released from a timer of its own, out of the stream's callback.
void release_output(pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void*) {
  api->time_free(e);
  pulse.rest = nullptr;
  close_stream(&pulse.output);
  pulse.resting = true;
}

void start_resting() {
  if (pulse.rest || pulse.resting) return;
  pulse.rest = pa_context_rttime_new(pulse.context, pa_rtclock_now(), release_output, nullptr);
}

// The wake: a register write that makes the silent chip sound, or the speaker starting, on the
// program's thread. The stream connects again without waiting for the server (its first
// request then comes on the loop's thread); the sound starts where the wake found the line.
void wake_output() {
  if (!pulse.resting.load()) return;
  Locked hold;
  if (!pulse.resting || !pulse.context) return;
  pulse.resting = false;
  mixer_wake();
  pulse.waking_write = true;
  pulse.silent_frames = 0;
  if (!connect_stream(&pulse.output, false, pulse.output_device.server, false, nullptr)) pulse.output.failed = true;
}

// ---- Capture ---------------------------------------------------------------------------------

void captured(pa_stream* s, size_t, void*) {
  const void* data = nullptr;
  size_t bytes = 0;
  while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &data, &bytes) == 0 && bytes > 0) {
    if (data)
      mixer_take(static_cast<const int16_t*>(data), static_cast<int>(bytes / (2 * capture_channels)),
                 capture_channels, mixer_steady_us());
    pa_stream_drop(s);
  }
}

// ---- Connecting ------------------------------------------------------------------------------

void stream_changed(pa_stream* s, void* data) {
  auto* stream = static_cast<Stream*>(data);
  pa_stream_state_t state = pa_stream_get_state(s);
  if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) stream->failed = true;
  signal_loop();
}

// Connects one stream (the loop's lock held); "" = the server's default device. With `wait`,
// until the server has made it.
bool connect_stream(Stream* stream, bool capture, const std::string& server_name, bool wait,
                    std::string* message) {
  // The capture is taken in stereo and averaged by the mixer: a server's own mono of a stereo
  // source differs (PulseAudio averages the channels, PipeWire adds them at -3 dB, so a wire
  // would read 3 dB louder there), while both hand a mono source over as two equal channels.
  const uint8_t channels = capture ? capture_channels : 1;
  pa_sample_spec format{PA_SAMPLE_S16NE, capture ? pulse.capture_rate_hz : pulse.rate_hz, channels};
  pa_context* context = capture ? pulse.capture_context : pulse.context;
  pa_stream* s = pa_stream_new(context, capture ? "Sonoprobe line input" : "Sonoprobe line output", &format, nullptr);
  if (!s) {
    if (message) *message = pa_strerror(pa_context_errno(context));
    return false;
  }
  const uint32_t pace = capture ? capture_pace_frames_at_48k : output_pace_frames_at_48k;
  const int frames = static_cast<int>(uint64_t{pace} * format.rate / 48000);
  stream->stream = s;
  stream->frames = frames;
  stream->failed = false;
  pa_stream_set_state_callback(s, stream_changed, stream);
  const char* device = server_name.empty() ? nullptr : server_name.c_str();
  auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY);
  int result;
  if (capture) {
    pa_stream_set_read_callback(s, captured, nullptr);
    constexpr uint32_t any = static_cast<uint32_t>(-1);
    pa_buffer_attr attr{any, any, any, any, static_cast<uint32_t>(frames * 2 * capture_channels)};
    result = pa_stream_connect_record(s, device, &attr, flags);
  } else {
    pa_stream_set_write_callback(s, output_wanted, nullptr);
    pa_stream_set_underflow_callback(s, output_ran_dry, nullptr);
    pa_buffer_attr attr = output_attr(pulse.buffer_ms);
    result = pa_stream_connect_playback(s, device, &attr, flags, nullptr, nullptr);
  }
  if (result == 0 && !wait) return true;
  while (result == 0 && pa_stream_get_state(s) == PA_STREAM_CREATING) pa_threaded_mainloop_wait(pulse.loop);
  if (result == 0 && pa_stream_get_state(s) == PA_STREAM_READY) return true;
  if (message) *message = pa_strerror(pa_context_errno(context));
  close_stream(stream);
  return false;
}

void close_stream(Stream* stream) {
  if (!stream->stream) return;
  pa_stream_set_state_callback(stream->stream, nullptr, nullptr);
  pa_stream_set_write_callback(stream->stream, nullptr, nullptr);
  pa_stream_set_read_callback(stream->stream, nullptr, nullptr);
  pa_stream_set_underflow_callback(stream->stream, nullptr, nullptr);
  pa_stream_disconnect(stream->stream);
  pa_stream_unref(stream->stream);
  stream->stream = nullptr;
}

void end_context(pa_context** context) {
  if (!*context) return;
  pa_context_set_state_callback(*context, nullptr, nullptr);
  pa_context_disconnect(*context);
  pa_context_unref(*context);
  *context = nullptr;
}

void stop_loop() {
  if (!pulse.loop) return;
  line_set_wake(nullptr);
  speaker_set_wake(nullptr);
  if (pulse.context) {
    Locked hold;
    if (pulse.rest) pa_threaded_mainloop_get_api(pulse.loop)->time_free(pulse.rest);
    pulse.rest = nullptr;
    close_stream(&pulse.output);
    close_stream(&pulse.capture);
    end_context(&pulse.capture_context);
    end_context(&pulse.context);
  }
  pa_threaded_mainloop_stop(pulse.loop);
  pa_threaded_mainloop_free(pulse.loop);
  pulse.loop = nullptr;
  pulse.resting = false;
  pulse.waking_write = false;
  pulse.output_open = pulse.capture_open = false;
}

void answer_overdue(pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void* overdue) {
  api->time_free(e);
  *static_cast<bool*>(overdue) = true;
  signal_loop();
}

// Opens a connection to the server on the loop (its lock held; no autospawn: without a
// running server SDL's audio is used). True when the server answered; one that took the
// connection but did not answer within answer_wait_us is noted in pulse.unanswered.
bool connect_context(pa_context** context, const char* name) {
  *context = pa_context_new(pa_threaded_mainloop_get_api(pulse.loop), name);
  if (!*context) return false;
  pa_context_set_state_callback(*context, context_changed, nullptr);
  if (pa_context_connect(*context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) != 0) return false;
  bool overdue = false;
  pa_time_event* timeout = pa_context_rttime_new(*context, pa_rtclock_now() + answer_wait_us, answer_overdue, &overdue);
  bool ready = false;
  for (;;) {
    const pa_context_state_t state = pa_context_get_state(*context);
    ready = state == PA_CONTEXT_READY;
    if (ready || !PA_CONTEXT_IS_GOOD(state)) break;
    if (overdue) {
      pulse.unanswered = true;
      break;
    }
    pa_threaded_mainloop_wait(pulse.loop);
  }
  if (!overdue && timeout) pa_threaded_mainloop_get_api(pulse.loop)->time_free(timeout);
  return ready;
}

// The loop and the program's connection; stopped again unless the server answered.
bool connect_server() {
  pulse.loop = pa_threaded_mainloop_new();
  if (!pulse.loop) return false;
  pulse.raised = false;   // a new loop, a new thread
  bool ready = false;
  if (pa_threaded_mainloop_start(pulse.loop) == 0) {
    Locked hold;
    ready = connect_context(&pulse.context, "Sonoprobe");
  }
  if (!ready) stop_loop();
  return ready;
}

bool no_answer(std::string* message) {
  if (message) *message = pulse.unanswered ? "the sound server did not answer within 1.5 s" : "the sound server has gone";
  return false;
}

// ---- The backend -----------------------------------------------------------------------------

// Available when a server is there, whether or not it answered: one that does not answer is
// not replaced by SDL's audio, which would wait on the same server for ever.
bool available() {
  if (!pulse.asked) {
    pulse.asked = true;
    connect_server();
  }
  return pulse.loop != nullptr || pulse.unanswered;
}

bool open_output(const std::string& wanted, std::string* message) {
  if (pulse.output_open) return true;
  if (!pulse.loop) return no_answer(message);
  std::string shown;
  if (!audio_pick_device(wanted, shown_names(false), &shown, message)) return false;
  Device device;
  if (!find_device(shown, false, &device, message)) return false;
  pulse.output_device = device;
  pulse.rate_hz = device.rate_hz;
  pulse.pace = static_cast<size_t>(uint64_t{output_pace_frames_at_48k} * device.rate_hz / 48000);
  mixer_open_output(device.rate_hz, static_cast<int>(pulse.pace));
  pulse.silent_frames = 0;
  const char* fixed = std::getenv("PULSE_LATENCY_MSEC");
  pulse.grow = fixed == nullptr || *fixed == '\0';
  pulse.buffer_ms = first_buffer_ms;
  pulse.reported_buffer_ms = first_buffer_ms;
  pulse.latency_us = first_buffer_ms * 1000;   // until the server has been asked
  {
    Locked hold;
    if (!connect_stream(&pulse.output, false, device.server, true, message)) return false;
  }
  line_set_wake(wake_output);
  speaker_set_wake(wake_output);
  pulse.output_open = true;
  pulse.output_shown = device.shown;
  return true;
}

bool open_capture(const std::string& wanted, std::string* message) {
  if (pulse.capture_open) return true;
  if (!pulse.loop) return no_answer(message);
  std::string shown;
  if (!audio_pick_device(wanted, shown_names(true), &shown, message)) return false;
  Device device;
  if (!find_device(shown, true, &device, message)) return false;
  pulse.capture_rate_hz = device.rate_hz;
  Locked hold;
  if (!pulse.capture_context && !connect_context(&pulse.capture_context, "Sonoprobe line input")) {
    end_context(&pulse.capture_context);
    return no_answer(message);
  }
  mixer_open_capture(device.rate_hz);
  if (!connect_stream(&pulse.capture, true, device.server, true, message)) {
    mixer_close_capture();
    return false;
  }
  pulse.capture_open = true;
  pulse.capture_shown = device.shown;
  return true;
}

void close() {
  stop_loop();
  mixer_close_capture();
  pulse.asked = pulse.unanswered = false;
}

// The server's answer arrives on the loop's thread; the program's thread only reads the last.
void refresh_latency() {
  Locked hold;
  if (!pulse.output.stream) return;
  auto answered = [](pa_stream* s, int ok, void*) {
    pa_usec_t usec = 0;
    int negative = 0;
    if (ok && pa_stream_get_latency(s, &usec, &negative) == 0 && !negative) pulse.latency_us = static_cast<uint32_t>(usec);
  };
  forget(pa_stream_update_timing_info(pulse.output.stream, answered, nullptr));
}

// A stream that failed is noticed a few times a second at most; so is the buffer's growth.
void poll() {
  const uint64_t now = mixer_steady_us();
  if (now - pulse.last_check_us < device_check_interval_us) return;
  pulse.last_check_us = now;
  if (pulse.output_open && pulse.output.failed) {
    audio_report_lost_device("output");
    pulse.output_open = false;
  }
  if (pulse.capture_open && pulse.capture.failed) {
    audio_report_lost_device("capture");
    pulse.capture_open = false;
    mixer_close_capture();
  }
  if (!pulse.output_open) return;
  refresh_latency();
  // One line for each growth, each a break the listener heard, however many came between looks.
  const uint32_t buffer_ms = pulse.buffer_ms;
  while (pulse.reported_buffer_ms < buffer_ms) {
    pulse.reported_buffer_ms = grown_ms(pulse.reported_buffer_ms);
    std::fprintf(stderr, "Sonoprobe: the sound server ran out of sound to play; its buffer is now %u ms\n",
                 pulse.reported_buffer_ms);
  }
}

// The feed's lag, then what the server holds as it last told.
uint32_t output_latency_us() { return pulse.output_open ? mixer_feed_lag_us() + pulse.latency_us.load() : 0; }

std::vector<std::string> output_devices() { return available() ? shown_names(false) : std::vector<std::string>{}; }
std::vector<std::string> capture_devices() { return available() ? shown_names(true) : std::vector<std::string>{}; }
std::string output_name() { return pulse.output_open ? pulse.output_shown : ""; }
std::string capture_name() { return pulse.capture_open ? pulse.capture_shown : ""; }

}  // namespace

const AudioBackend audio_pulse = {
    .name = "PulseAudio",
    .available = available,
    .open_output = open_output,
    .open_capture = open_capture,
    .close = close,
    .capture_at = mixer_capture_at,   // the mixer knows whether a capture is open
    .capture_watch_onset = mixer_capture_watch_onset,
    .capture_onset_us = mixer_capture_onset_us,
    .output_latency_us = output_latency_us,
    .output_devices = output_devices,
    .capture_devices = capture_devices,
    .poll = poll,
    .output_name = output_name,
    .capture_name = capture_name,
};
