/*
 * Small building blocks for sound synthesis: filters, an oscillator phase, envelopes and a final
 * levelling pass. A factory computes a filter's coefficients once, and process then runs one
 * sample at a time through the history kept in the object. Each signal therefore needs its own
 * filter and its own phase.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>

namespace mimlow::art::synth {
namespace {

struct Coefficients {
  double w, alpha, cosw;
};

// Frequency becomes an angle per sample. A larger q gives a smaller alpha and so a narrower
// resonance; q must not be 0.
Coefficients prepare(double frequency, double q, double rate) {
  const double w = kTau * frequency / rate;
  return {w, std::sin(w) / (2 * q), std::cos(w)};
}

}  // namespace

Biquad Biquad::low_pass(double frequency, double q, double rate) {
  const auto c = prepare(frequency, q, rate);
  // Dividing every coefficient by a0 here lets process do without it.
  const double a0 = 1 + c.alpha;
  Biquad f;
  f.b0_ = (1 - c.cosw) / 2 / a0;
  f.b1_ = (1 - c.cosw) / a0;
  f.b2_ = f.b0_;
  f.a1_ = -2 * c.cosw / a0;
  f.a2_ = (1 - c.alpha) / a0;
  return f;
}

Biquad Biquad::high_pass(double frequency, double q, double rate) {
  const auto c = prepare(frequency, q, rate);
  const double a0 = 1 + c.alpha;
  Biquad f;
  f.b0_ = (1 + c.cosw) / 2 / a0;
  f.b1_ = -(1 + c.cosw) / a0;
  f.b2_ = f.b0_;
  f.a1_ = -2 * c.cosw / a0;
  f.a2_ = (1 - c.alpha) / a0;
  return f;
}

Biquad Biquad::band_pass(double frequency, double q, double rate) {
  const auto c = prepare(frequency, q, rate);
  const double a0 = 1 + c.alpha;
  Biquad f;
  f.b0_ = c.alpha / a0;
  f.b1_ = 0;
  f.b2_ = -c.alpha / a0;
  f.a1_ = -2 * c.cosw / a0;
  f.a2_ = (1 - c.alpha) / a0;
  return f;
}

float Biquad::process(float x) {
  const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
  // The older values must move first, or x1_ and y1_ would be lost before they are copied.
  x2_ = x1_;
  x1_ = x;
  y2_ = y1_;
  y1_ = y;
  return static_cast<float>(y);
}

double Phase::step(double frequency, double rate) {
  phase_ += frequency / rate;
  // Keeps the fraction only: 0.9 plus a step of 0.3 gives 0.2.
  phase_ -= std::floor(phase_);
  return phase_;
}

double saw(double phase) { return 2 * phase - 1; }
double sine(double phase) { return std::sin(kTau * phase); }

double strike(double t, double start, double attack, double decay) {
  if (t < start) return 0;
  const double since = t - start;
  if (since < attack) return since / attack;
  return std::exp(-(since - attack) / decay);
}

double window(double t, double start, double end, double ramp) {
  if (t <= start || t >= end) return 0;
  const double up = std::min(1.0, (t - start) / ramp);
  const double down = std::min(1.0, (end - t) / ramp);
  // A span shorter than two ramps never reaches 1: 0.04 s with a 0.03 s ramp peaks at about 0.74.
  const double k = std::min(up, down);
  return k * k * (3 - 2 * k);
}

void finish(std::vector<float>& samples, int rate, float peak) {
  float loudest = 0;
  for (const float s : samples) loudest = std::max(loudest, std::abs(s));
  // An all-silent buffer stays as it is, since scaling it would divide by 0.
  if (loudest > 0) {
    for (float& s : samples) s *= peak / loudest;
  }
  // 10 ms at each end, 480 samples at 48 kHz. The cap at half the length keeps the two fades from
  // overlapping in short sounds.
  const std::size_t fade = std::min(samples.size() / 2, static_cast<std::size_t>(rate / 100));
  for (std::size_t i = 0; i < fade; ++i) {
    const float k = static_cast<float>(i) / static_cast<float>(fade);
    samples[i] *= k;
    samples[samples.size() - 1 - i] *= k;
  }
}

}  // namespace mimlow::art::synth
