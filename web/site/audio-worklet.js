// The speaker and the microphone on the audio rendering thread.

// Plays the program's 16-bit samples in the order they came, and tells how
// many have been played, a few hundredths of a second at a time.
class MimlowSpeaker extends AudioWorkletProcessor {
  constructor() {
    super();
    this.stream = 0;
    this.queue = [];
    this.offset = 0;
    this.unreported = 0;
    this.port.onmessage = ({ data }) => {
      if (data.open !== undefined) {
        this.reset(data.open);
      } else if (data.close !== undefined) {
        if (data.close === this.stream) this.reset(0);
      } else if (data.samples && data.stream === this.stream) {
        this.queue.push(data.samples);
      }
    };
  }

  reset(stream) {
    this.stream = stream;
    this.queue = [];
    this.offset = 0;
    this.unreported = 0;
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let filled = 0;
    while (filled < out.length && this.queue.length) {
      const chunk = this.queue[0];
      const n = Math.min(out.length - filled, chunk.length - this.offset);
      for (let k = 0; k < n; ++k) out[filled + k] = chunk[this.offset + k] / 32768;
      filled += n;
      this.offset += n;
      if (this.offset === chunk.length) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    out.fill(0, filled);
    if (filled) {
      this.unreported += filled;
      if (this.unreported >= 1200 || !this.queue.length) {
        this.port.postMessage({ stream: this.stream, played: this.unreported });
        this.unreported = 0;
      }
    }
    return true;
  }
}

// Turns what the microphone hears into 32000 Hz unsigned 8-bit mono, and
// hands it over a whole second at a time, as the program takes it, with
// the context's frame of its first sample.
class MimlowMicrophone extends AudioWorkletProcessor {
  constructor() {
    super();
    this.step = sampleRate / 32000;
    this.position = 0; // of the next output sample, in input samples from `previous`
    this.previous = 0;
    this.gathered = new Uint8Array(32000);
    this.count = 0;
    this.sounding = false; // a sample other than zero has come
    this.firstFrame = 0; // the context's, of the first sample gathered
    this.port.onmessage = ({ data }) => {
      if (data.reset) this.count = 0;
    };
  }

  process(inputs) {
    let input = inputs[0] && inputs[0][0];
    if (!input) return true;
    let frame = currentFrame; // of input[0]
    // A microphone that is not live yet gives exact zeros, which a live one,
    // with its own noise, never does for long: the program hears from its
    // first sound on, so that a second it takes begins with what was said,
    // and the page counts the microphone started only then.
    if (!this.sounding) {
      const first = input.findIndex((x) => x !== 0);
      if (first < 0) return true;
      this.sounding = true;
      this.port.postMessage({ live: true });
      input = input.subarray(first);
      frame += first;
    }
    // Input sample i sits at i + 1 from `previous`.
    while (this.position <= input.length) {
      const i = Math.floor(this.position);
      const frac = this.position - i;
      const a = i === 0 ? this.previous : input[i - 1];
      const b = i < input.length ? input[i] : a;
      const x = a + (b - a) * frac;
      if (this.count === 0) this.firstFrame = frame + this.position - 1;
      this.gathered[this.count++] = Math.max(0, Math.min(255, Math.round(x * 128) + 128));
      if (this.count === this.gathered.length) {
        this.port.postMessage({ second: this.gathered, frame: this.firstFrame }, [this.gathered.buffer]);
        this.gathered = new Uint8Array(32000);
        this.count = 0;
      }
      this.position += this.step;
    }
    this.previous = input[input.length - 1];
    this.position -= input.length;
    return true;
  }
}

// For tests: hands back what the speaker played, as 16-bit samples, with
// the context's frame of the first.
class MimlowRecorder extends AudioWorkletProcessor {
  process(inputs) {
    const input = inputs[0] && inputs[0][0];
    if (input) {
      const samples = new Int16Array(input.length);
      for (let i = 0; i < input.length; ++i) samples[i] = Math.max(-32768, Math.min(32767, Math.round(input[i] * 32768)));
      this.port.postMessage({ frame: currentFrame, samples }, [samples.buffer]);
    }
    return true;
  }
}

registerProcessor('mimlow-speaker', MimlowSpeaker);
registerProcessor('mimlow-recorder', MimlowRecorder);
registerProcessor('mimlow-microphone', MimlowMicrophone);
