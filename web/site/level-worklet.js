// How loud the microphone hears, on the audio rendering thread: its peak in
// sixteenths of full scale, a twenty-fifth of a second at a time, falling by
// one step a time so that a word's gaps do not flicker. Told only when it
// changes, so that a quiet room sends nothing.
class MimlowLevel extends AudioWorkletProcessor {
  constructor() {
    super();
    this.block = Math.round(sampleRate / 25);
    this.count = 0;
    this.peak = 0;
    this.level = 0;
  }

  process(inputs) {
    const input = inputs[0] && inputs[0][0];
    if (!input) return true;
    for (let i = 0; i < input.length; ++i) this.peak = Math.max(this.peak, Math.abs(input[i]));
    this.count += input.length;
    if (this.count >= this.block) {
      const level = Math.max(Math.min(16, Math.floor(this.peak * 16)), this.level - 1);
      if (level !== this.level) {
        this.level = level;
        this.port.postMessage(level);
      }
      this.count = 0;
      this.peak = 0;
    }
    return true;
  }
}

registerProcessor('mimlow-level', MimlowLevel);
