/*
 * Synthesises the sound of each clip sample by sample. Each function starts from a silent buffer
 * of the asked length, works out the time of every sample, shapes oscillators or noise with
 * envelopes and filters, and passes the result to finish for its final level. Start times and
 * notes come from the timing constants, which keep sound and motion together. Oscillators and
 * filters carry state from one sample to the next, so samples must be made in order. Noise seeds
 * are fixed, so repeated runs draw the same noise.
 */
#include "sounds.h"

#include <cmath>

#include "clip_timing.h"
#include "synth.h"

namespace mimlow::art {
namespace {

using namespace synth;

constexpr float kPeak = 0.7f;

MonoSound silence(double seconds) {
  MonoSound sound;
  sound.sample_rate = kSoundRate;
  // Rounding to the nearest sample keeps a length such as 0.29 s from losing one to floating-point
  // error.
  sound.samples.assign(static_cast<std::size_t>(std::lround(seconds * kSoundRate)), 0.0f);
  return sound;
}

double time_of(std::size_t i) { return static_cast<double>(i) / kSoundRate; }

}  // namespace

MonoSound boing_sound(double seconds) {
  // A twanged spring: a buzzy tone through a resonance that wobbles back and
  // forth, slowing down and fading.
  MonoSound sound = silence(seconds);
  Phase tone;
  for (std::size_t i = 0; i < sound.samples.size(); ++i) {
    const double t = time_of(i) - timing::kBoingStart;
    if (t < 0) continue;
    // The swing's rate is the derivative of its phase, 9 - 2.4t: 9 Hz at the twang and 6.6 Hz one
    // second later. It would reach 0 at 3.75 s and then speed up again, but by then the decay has
    // shrunk it to about 0.2 percent.
    const double wobble = std::sin(kTau * (9.0 * t - 1.2 * t * t)) * std::exp(-1.6 * t);
    // The last factor makes the twang start sharp: at t = 0 the pitch is 150 * 1.25 = 187.5 Hz,
    // and the excess is mostly gone after 0.2 s.
    const double pitch = 150 * (1 + 0.18 * wobble) * (1 + 0.25 * std::exp(-12 * t));
    const double phase = tone.step(pitch, kSoundRate);
    // Harmonics near the moving resonance ring out; the rest stay quiet.
    const double centre = 650 + 450 * wobble;
    double mix = 0;
    for (int h = 1; h <= 14; ++h) {
      // A bell curve around the resonance: a harmonic right on the centre gets weight 1, one 220
      // Hz away about 0.37. The centre swings between 200 and 1100 Hz at most.
      const double near = std::exp(-std::pow((pitch * h - centre) / 220.0, 2));
      // The phase wraps from 1 to 0, which is seamless here only because h is a whole number.
      mix += (0.08 + near) * std::sin(kTau * h * phase) / std::sqrt(h);
    }
    sound.samples[i] = static_cast<float>(strike(t, 0, 0.004, 0.55) * mix);
  }
  finish(sound.samples, kSoundRate, kPeak);
  return sound;
}

MonoSound giggle_sound(double seconds) {
  // "Hee-hee-hee": a high voice through the formants of "ee", each syllable
  // starting with a breath.
  MonoSound sound = silence(seconds);
  Phase voice;
  Noise breath(0x5eed1);
  Biquad f1 = Biquad::band_pass(380, 6, kSoundRate);
  Biquad f2 = Biquad::band_pass(2300, 9, kSoundRate);
  Biquad f3 = Biquad::band_pass(3100, 10, kSoundRate);
  Biquad hiss = Biquad::band_pass(2600, 2, kSoundRate);
  for (std::size_t i = 0; i < sound.samples.size(); ++i) {
    const double t = time_of(i);
    const double since = t - timing::kGiggleStart;
    // The extra 0.2 s after the last syllable lets the filters ring out instead of cutting them
    // off.
    if (since < 0 || since > timing::kGiggleCount * timing::kGiggleBeat + 0.2) {
      f1.process(0), f2.process(0), f3.process(0), hiss.process(0);
      continue;
    }
    const int syllable = static_cast<int>(since / timing::kGiggleBeat);
    const double within = since - syllable * timing::kGiggleBeat;
    // Each syllable is 3.5 percent lower than the one before, so the third has 0.93. In the
    // ring-out tail the value is 0, which mutes both voice and breath.
    const double fall = syllable < timing::kGiggleCount ? 1.0 - 0.035 * syllable : 0.0;
    const double pitch = 560 * fall * (1.08 - 0.5 * within) * (1 + 0.02 * std::sin(kTau * 7 * t));
    // Half a sine wave swells and fades the voice within the first 0.11 s of a beat; the rest of
    // the beat is a gap.
    const double voiced = fall > 0 ? std::sin(M_PI * std::min(1.0, within / 0.11)) : 0;
    // In the tail the pitch is 0, so the floor of 1 Hz applies while voiced is already 0.
    const double source = saw(voice.step(std::max(pitch, 1.0), kSoundRate)) * voiced * (within < 0.11 ? 1 : 0);
    // The breath dies away with a time constant of 18 ms, so it is heard mainly at the syllable's
    // start.
    const double aspiration = breath.next() * std::exp(-within / 0.018) * (fall > 0 ? 1 : 0);
    const double vowel = 1.0 * f1.process(static_cast<float>(source)) + 0.7 * f2.process(static_cast<float>(source)) +
                         0.35 * f3.process(static_cast<float>(source));
    sound.samples[i] = static_cast<float>(vowel + 0.25 * hiss.process(static_cast<float>(aspiration)));
  }
  finish(sound.samples, kSoundRate, kPeak);
  return sound;
}

MonoSound moo_sound(double seconds) {
  // A rising and falling "mmm-ooo": a buzzy low voice whose mouth opens.
  MonoSound sound = silence(seconds);
  Phase voice;
  Biquad mouth = Biquad::low_pass(300, 0.9, kSoundRate);
  Biquad formant = Biquad::band_pass(750, 4, kSoundRate);
  const double length = timing::kMooEnd - timing::kMooStart;
  for (std::size_t i = 0; i < sound.samples.size(); ++i) {
    const double t = time_of(i) - timing::kMooStart;
    if (t < 0 || t > length) {
      mouth.process(0), formant.process(0);
      continue;
    }
    const double u = t / length;
    // Pitch: a bright little moo, up and then down.
    const double pitch = 150 + 45 * std::sin(M_PI * std::min(1.0, u * 1.6)) - 30 * u * u;
    const double vibrato = 1 + 0.012 * std::sin(kTau * 5.5 * t) * u;
    const double s = saw(voice.step(pitch * vibrato, kSoundRate));
    // Peaks near u = 0.35 and stays at 0 from about u = 0.73, so the formant drops out for the
    // closing part of the moo.
    const double open = std::sin(M_PI * std::min(1.0, u * 1.3 + 0.05));
    mouth = Biquad::low_pass(280 + 900 * open, 1.2, kSoundRate);
    const double level = window(t, 0, length, 0.18);
    const double shaped = mouth.process(static_cast<float>(s)) + 0.6 * formant.process(static_cast<float>(s)) * open;
    sound.samples[i] = static_cast<float>(level * shaped);
  }
  finish(sound.samples, kSoundRate, kPeak);
  return sound;
}

MonoSound whistle_sound(double seconds) {
  // A pure tone gliding between notes, a little vibrato and some breath.
  MonoSound sound = silence(seconds);
  Phase tone;
  Noise breath(0xb1e55);
  Biquad airy = Biquad::band_pass(3000, 1.5, kSoundRate);
  // Starting on the first note avoids a glide up from nothing. The tune must hold at least one
  // note.
  double frequency = timing::kWhistleTune.front().frequency;
  for (std::size_t i = 0; i < sound.samples.size(); ++i) {
    const double t = time_of(i);
    double level = 0;
    // Between notes the target is the current frequency, so the pitch rests where it was until the
    // next note.
    double target = frequency;
    for (const auto& note : timing::kWhistleTune) {
      const double w = window(t, note.start, note.start + note.length, 0.03);
      if (w > 0) {
        // If two notes overlap, the louder window sets the level, but the later one in the list
        // sets the pitch.
        level = std::max(level, w);
        target = note.frequency;
      }
    }
    // Each step closes 0.4 percent of the gap, a time constant of 250 samples; the factor depends
    // on the sample rate.
    frequency += (target - frequency) * 0.004;  // portamento of about 5 ms
    const double vibrato = 1 + 0.008 * std::sin(kTau * 6 * t);
    const double s = sine(tone.step(frequency * vibrato, kSoundRate));
    const double air = airy.process(breath.next()) * 0.12;
    sound.samples[i] = static_cast<float>(level * (s + air));
  }
  finish(sound.samples, kSoundRate, kPeak * 0.7f);  // a pure tone sounds louder than the others
  return sound;
}

MonoSound tap_dance_sound(double seconds) {
  // Metal taps: a bright click with a short ring, over a soft wooden knock.
  MonoSound sound = silence(seconds);
  Noise noise(0x7a95);
  Biquad click = Biquad::band_pass(4200, 2.5, kSoundRate);
  Biquad ring = Biquad::band_pass(2900, 30, kSoundRate);
  Biquad knock = Biquad::band_pass(220, 3, kSoundRate);
  for (std::size_t i = 0; i < sound.samples.size(); ++i) {
    const double t = time_of(i);
    double excite = 0;
    double accent = 0;
    for (std::size_t k = 0; k < timing::kTaps.size(); ++k) {
      const double since = t - timing::kTaps[k].time;
      // By 0.08 s both bursts have decayed to almost nothing, so older taps can be dropped.
      if (since >= 0 && since < 0.08) {
        // Taps 0, 3, 6 and so on are accented.
        const double loud = (k % 3 == 0) ? 1.0 : 0.75;
        excite += loud * std::exp(-since / 0.004);
        accent += loud * std::exp(-since / 0.012);
      }
    }
    const float n = noise.next();
    const double c = click.process(static_cast<float>(n * excite));
    // The high q makes this filter ring on after the burst that struck it, so the filters must run
    // on every sample, also between taps.
    const double r = ring.process(static_cast<float>(n * excite));
    const double k = knock.process(static_cast<float>(n * accent));
    sound.samples[i] = static_cast<float>(1.2 * c + 2.0 * r + 1.5 * k);
  }
  finish(sound.samples, kSoundRate, kPeak);
  return sound;
}

}  // namespace mimlow::art
