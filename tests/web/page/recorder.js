// The tests' ear, an AudioWorklet connected after the program's: for every quarter second of
// what it hears it posts the RMS level and the times (in frames, with the fraction where the
// wave crosses zero) of the rising zero crossings, measured in the audio thread so that a busy
// page cannot spoil the measurement.
class Recorder extends AudioWorkletProcessor {
  constructor() {
    super();
    this.quarter = Math.round(sampleRate / 4);
    this.frame = 0;
    this.start = 0;
    this.sum = 0;
    this.n = 0;
    this.crossings = [];
    this.last = 0;
  }
  process(inputs) {
    const input = inputs[0][0];
    if (!input) { this.frame += 128; return true; }
    for (let i = 0; i < input.length; i++) {
      const v = input[i];
      if (this.last < 0 && v >= 0) this.crossings.push(this.frame + i - 1 + (-this.last) / (v - this.last));
      this.last = v;
      this.sum += v * v;
      if (++this.n === this.quarter) {
        this.port.postMessage({start: this.start, rms: Math.sqrt(this.sum / this.n), crossings: this.crossings, rate: sampleRate});
        this.start = this.frame + i + 1;
        this.sum = 0;
        this.n = 0;
        this.crossings = [];
      }
    }
    this.frame += input.length;
    return true;
  }
}
registerProcessor('sonoprobe-test-recorder', Recorder);
