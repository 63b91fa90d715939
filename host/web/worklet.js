// The page's audio worklet: the FM chip rendered here, in the audio thread, from the
// program's register writes. The context runs at the chip's own rate (49716 Hz), so one frame
// is one chip sample; the browser resamples to the device.
//
// Each batch of writes comes with the program's present sample `now`; the first batch fixes the
// offset that puts `now` a lag ahead of what is playing, and each write then sounds at its own
// sample plus that offset. A write that comes later than that (a page stalled longer than the
// lag) sounds at once; a drift of more than the lag sets the offset anew.
//
// A chip that has been silent for a second with nothing queued says so ({resting: true}); the
// page then suspends the context, so that a silent program costs no audio thread. The next
// writes resume it, and the offset is set anew.
class SonoprobeChip extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.lag = options.processorOptions.lagSamples;
    this.frame = 0;          // frames played so far
    this.offset = null;
    this.queue = [];         // [frame, reg, value], in order
    this.chip = null;
    this.silentFrames = 0;   // frames of silence with nothing queued
    this.restAfter = sampleRate;
    this.port.onmessage = (e) => this.message(e.data);
  }

  message(m) {
    if (m.module) {
      const instance = new WebAssembly.Instance(m.module, {});
      this.chip = instance.exports;
      this.memory = instance.exports.memory;
      this.chip.chip_reset();
      return;
    }
    if (m.writes) {
      this.silentFrames = 0;
      const wanted = this.frame + this.lag - m.now;
      if (this.offset === null || Math.abs(this.offset - wanted) > this.lag) this.offset = wanted;
      const w = m.writes;
      for (let i = 0; i < w.length; i += 3) this.queue.push([w[i] + this.offset, w[i + 1], w[i + 2]]);
    }
  }

  apply(write) {
    if (write[1] < 0) this.chip.chip_reset();
    else this.chip.chip_write(write[1], write[2]);
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    if (!this.chip) {
      this.frame += out.length;
      return true;
    }
    let done = 0;
    while (done < out.length) {
      while (this.queue.length && this.queue[0][0] <= this.frame + done) this.apply(this.queue.shift());
      let n = out.length - done;
      if (this.queue.length) n = Math.min(n, Math.max(1, this.queue[0][0] - (this.frame + done)));
      const at = this.chip.chip_render(n);
      const samples = new Int16Array(this.memory.buffer, at, n);
      for (let i = 0; i < n; i++) out[done + i] = samples[i] / 32768;
      done += n;
    }
    for (let c = 1; c < outputs[0].length; c++) outputs[0][c].set(out);
    this.frame += out.length;
    if (this.queue.length || !this.chip.chip_silent()) {
      this.silentFrames = 0;
    } else if (this.silentFrames < this.restAfter && (this.silentFrames += out.length) >= this.restAfter) {
      this.port.postMessage({resting: true});
    }
    return true;
  }
}

registerProcessor('sonoprobe-chip', SonoprobeChip);

// The line input: what the browser's input (getUserMedia) brings, as 16-bit samples in blocks
// of `block` frames (the first channel), posted to the page, which hands them to the program.
class SonoprobeCapture extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.block = new Int16Array(options.processorOptions.blockFrames);
    this.filled = 0;
  }

  process(inputs) {
    const input = inputs[0] && inputs[0][0];
    if (!input) return true;
    for (let i = 0; i < input.length; i++) {
      const v = Math.max(-1, Math.min(1, input[i]));
      this.block[this.filled++] = Math.round(v * 32767);
      if (this.filled === this.block.length) {
        this.port.postMessage(this.block);
        this.block = new Int16Array(this.block.length);
        this.filled = 0;
      }
    }
    return true;
  }
}

registerProcessor('sonoprobe-capture', SonoprobeCapture);
