#pragma once

#include <cstdint>
#include <vector>

namespace mimlow::art::synth {

inline constexpr double kTau = 6.283185307179586;

// xorshift: the same noise on every machine and every run.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed == 0 ? 1 : seed) {}
  float next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_ / 2147483648.0 - 1.0);
  }

 private:
  std::uint32_t state_;
};

// A second-order filter (the usual audio cookbook forms).
class Biquad {
 public:
  static Biquad low_pass(double frequency, double q, double rate);
  static Biquad high_pass(double frequency, double q, double rate);
  static Biquad band_pass(double frequency, double q, double rate);  // 0 dB peak

  float process(float x);

 private:
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// An oscillator whose frequency may change every sample.
class Phase {
 public:
  // Advances by one sample at `frequency` and returns the phase in [0, 1).
  double step(double frequency, double rate);

 private:
  double phase_ = 0;
};

double saw(double phase);
double sine(double phase);

// 0 before `start`, up to 1 over `attack` seconds, then exp(-t / decay).
double strike(double t, double start, double attack, double decay);

// 0 outside [start, end]; rises and falls smoothly over `ramp` seconds.
double window(double t, double start, double end, double ramp);

// Scales to the given peak and fades both ends to avoid clicks.
void finish(std::vector<float>& samples, int rate, float peak);

}  // namespace mimlow::art::synth
