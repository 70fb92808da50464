#pragma once

#include <array>

#include "cow_pose.h"

// Moments shared by a clip's motion and its sound, so that they stay in step.
namespace mimlow::art::timing {

struct TuneNote {
  double start;   // seconds into the clip
  double length;  // seconds
  double frequency;
};

// A cheerful whistled phrase.
inline constexpr std::array<TuneNote, 8> kWhistleTune{{
    {0.40, 0.26, 784.0},
    {0.70, 0.26, 1046.5},
    {1.00, 0.26, 1318.5},
    {1.30, 0.50, 1568.0},
    {1.88, 0.22, 1318.5},
    {2.14, 0.22, 1174.7},
    {2.40, 0.22, 1318.5},
    {2.66, 0.55, 1046.5},
}};

struct Tap {
  double time;  // the hoof hits the floor
  Leg leg;
};

// Shuffle-ball-change on the near legs, answered by the far ones.
inline constexpr std::array<Tap, 13> kTaps{{
    {0.40, Leg::NearFront},
    {0.60, Leg::NearHind},
    {0.80, Leg::NearFront},
    {0.90, Leg::FarFront},
    {1.10, Leg::NearHind},
    {1.30, Leg::FarHind},
    {1.50, Leg::NearFront},
    {1.60, Leg::FarFront},
    {1.80, Leg::NearHind},
    {2.00, Leg::NearFront},
    {2.10, Leg::FarFront},
    {2.30, Leg::NearHind},
    {2.50, Leg::NearFront},
}};
inline constexpr double kTapLift = 0.16;  // a hoof leaves the floor this long before it taps

inline constexpr double kGiggleStart = 0.65;
inline constexpr double kGiggleBeat = 0.17;
inline constexpr int kGiggleCount = 8;

inline constexpr double kBoingStart = 0.05;
inline constexpr double kMooStart = 0.35;
inline constexpr double kMooEnd = 1.75;

}  // namespace mimlow::art::timing
