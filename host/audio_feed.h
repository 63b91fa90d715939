// The line output as the host's audio device wants it: the FM chip's stream (line_rate_hz)
// resampled to the device's rate, read a steady distance behind the newest rendered sample.
//
// Devices do not ask for their buffers at an even pace: a sound server holding several buffers
// asks for a few back to back and then pauses, and the audio thread wakes early or late. The
// moment of a callback therefore says little about when its buffer will sound; the device's
// own pace does. So the read position moves on by one step per played sample, always, and
// only the step changes, by at most 0.2 % (far below what the ear notices), steering by the
// smallest headroom any recent callback had: how much of the rendered line was left beyond
// the last sample it played. The earliest callbacks keep a small margin and the rest simply
// find more rendered line waiting; the distance behind the renderer settles wherever the
// device's pattern needs it, one buffer plus the margin for an even device.
//
// Samples the chip has not rendered yet are never played. A callback that would need them (a
// burst deeper than any before, or a device whose clock runs faster than 0.2 % can follow)
// moves the read position back to `start_lag` behind the newest sample; a stall that leaves
// the feed far behind for a quarter of a second moves it on to there. Either move is a break in the sound; for its first millisecond the
// difference between the last sample played and the new stream is faded out, so that the
// sound does not step. Before the line has `start_lag` samples the feed plays silence.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

using LineReadFn = void (*)(uint64_t from, int16_t* out, size_t n);

class LineFeed {
 public:
  // device_rate_hz: the device's sample rate; start_lag: in line samples, from the newest
  // rendered sample back to a callback's first; max_frames: the largest n a fill is asked for.
  void configure(uint32_t device_rate_hz, uint32_t start_lag, int max_frames);
  void reset();  // the next fill starts afresh at the start lag
  // Starts afresh at line sample `from` (a sound's first), or as far back as the rendered line
  // (`rendered` samples) needs to keep the margin beyond it. Returns how many device frames the
  // line rendered so far fills from there, keeping the margin: a fill of that many now, and
  // the next ones at the device's pace, find their line rendered.
  int start_at(uint64_t from, uint64_t rendered);

  // Fills out[0..n) with the stream that has `rendered` samples so far, read through `read`.
  void fill(int16_t* out, int n, uint64_t rendered, LineReadFn read);

  double position() const;  // line sample index (with fraction) of the next output sample
  // The largest distance, in line samples, from the newest rendered sample back to the first
  // one a recent fill played (it falls back slowly). The callback with the largest is the one
  // that came latest, about a buffer before its buffer sounds; so a register write is heard
  // after this and one buffer more.
  double lag() const { return peak_lag_; }

 private:
  void anchor(uint64_t rendered);                 // read start_lag behind the newest sample
  void start_from(uint64_t position);             // read from there, the steering neutral
  uint64_t steer(uint64_t rendered, int n);       // the step for a fill of n, 44.20
  void interpolate(int16_t* out, int n, uint64_t rendered, uint64_t step, LineReadFn read);
  void bridge(int16_t* out, int n);               // eases a move in from the last sample played
  double headroom(uint64_t rendered, uint64_t step, int n) const;

  static constexpr int frac_bits = 20;            // position and step: 44.20 fixed point
  uint64_t nominal_step_ = 1u << frac_bits;        // line samples per device sample
  uint64_t pos_ = 0;                               // next output's line position, 44.20
  uint32_t device_rate_hz_ = 1;
  uint32_t start_lag_ = 0;
  double floor_ = 0;             // smallest recent headroom, line samples; rises slowly
  double peak_lag_ = 0;           // largest recent lag (see lag()); falls slowly
  uint64_t far_behind_frames_ = 0;  // device frames played while far behind the renderer
  bool started_ = false;
  int16_t held_ = 0;                               // last sample played
  bool moved_ = false;                             // this fill moved the read position
  int bridge_frames_ = 1;                          // length of the bridge after a move
  int bridge_left_ = 0;                            // frames of it still to play
  int bridge_step_ = 0;                            // the step it bridges, in sample values
  std::vector<int16_t> window_;                    // the line samples one fill reads
};

// The capture side: captured samples arrive a device buffer (`block` samples) at a time. A
// read for a moment elapsed_us after the newest block arrived takes the sample one block behind
// the present, so that reads in quick succession walk through the signal at its own pace
// instead of seeing one sample per block. A moment before the block came (elapsed_us negative)
// lies as far further back. Returns the index into the stream of `written` samples, of which
// the newest `kept` are still held (written > 0).
uint64_t capture_sample_index(uint64_t written, uint32_t block, int64_t elapsed_us,
                              uint32_t rate_hz, uint64_t kept);
// Whether the capture holds that moment's sample yet. A read beyond the newest sample takes the
// newest, again and again, until the next block comes.
bool capture_reached(uint32_t block, int64_t elapsed_us, uint32_t rate_hz);

// How far behind the newest captured sample reads start (the `block` above). A sound server
// may hand the capture over several blocks at once and then nothing for as long as they last,
// and a block may come late. Reads that started only one block behind would reach the newest
// sample before the next block comes and read that one sample again and again; they start a
// span behind instead: the largest recent burst of blocks that came back to back (within a
// quarter of a block of each other), or the longest recent wait for one, in samples. The span
// follows a larger need at once and a smaller one slowly: by 2 ms of span a second, or a fifth
// of itself when that is more. It forgets by the time that passed, not by the blocks that came:
// a server may hand the capture over in pieces of a few dozen samples every half millisecond
// and still pause for several milliseconds now and then. A wait of more than 100 ms is a stall
// of the device and counts as 100 ms, and so does a longer backlog handed over after one: the
// span never passes 100 ms, so that reads stay well inside what the capture ring keeps.
class CaptureSpan {
 public:
  void note_block(uint32_t frames, uint64_t now_us, uint32_t rate_hz);
  uint32_t span() const { return static_cast<uint32_t>(std::ceil(span_)); }
  void reset() { *this = CaptureSpan{}; }

 private:
  bool started_ = false;
  uint64_t last_us_ = 0;   // when the newest block came
  uint32_t burst_ = 0;     // samples of the blocks that came back to back with it
  double span_ = 0;        // samples; fractional, so that the slow forgetting adds up
};

// When a read first shows sample j of a block of `frames` that has just come, with
// reads starting `span` behind the newest sample: microseconds after the block came.
uint64_t capture_shown_after_us(uint32_t span, uint32_t frames, uint32_t j, uint32_t rate_hz);
