#pragma once

#include <algorithm>
#include <cmath>

// Small easing helpers for poses; each is exactly 0 outside its span.
namespace mimlow::art::motion {

inline constexpr double kTau = 6.283185307179586;

inline double smooth(double edge0, double edge1, double t) {
  const double k = std::clamp((t - edge0) / (edge1 - edge0), 0.0, 1.0);
  return k * k * (3 - 2 * k);
}

// Rises over [start, start + ramp], holds, falls over [end - ramp, end].
inline double hold(double t, double start, double end, double ramp) {
  if (t <= start || t >= end) return 0;
  return std::min(smooth(start, start + ramp, t), 1 - smooth(end - ramp, end, t));
}

// A single smooth hill over [start, end], 1 in the middle.
inline double hill(double t, double start, double end) {
  if (t <= start || t >= end) return 0;
  const double s = std::sin(M_PI * (t - start) / (end - start));
  return s * s;
}

// How far the eyes are shut by a blink starting at `start`.
inline double blink(double t, double start) { return hill(t, start, start + 0.2); }

}  // namespace mimlow::art::motion
