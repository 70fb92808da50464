/*
 * Computes the cow's pose and the marks around it from a clip's kind and a time in seconds.
 * clip_frame picks one function by kind; each starts from a default ClipFrame and keeps no state
 * between calls, so frames can be computed in any order. Marks attached to the head, mouth or
 * hooves are placed from the pose, so the pose fields have to be set before them. Moments that the
 * sound shares come from clip_timing.h, the others are constants here.
 */
#include "clip_poses.h"

#include <algorithm>
#include <cmath>

#include "clip_timing.h"
#include "cow_layout.h"
#include "motion_curves.h"

namespace mimlow::art {
namespace {

using namespace motion;

// Talking loops: every motion is periodic over the clip or silent at its ends.
ClipFrame talking(double t, double period) {
  struct Syllable {
    double start, end, open;
  };
  // Start and end are seconds into the clip, open scales the mouth. The times are fixed and do not
  // stretch with the period.
  static constexpr Syllable kSyllables[] = {{0.15, 0.40, 0.8}, {0.45, 0.62, 0.5}, {0.66, 0.95, 1.0},
                                            {1.05, 1.25, 0.6}, {1.30, 1.62, 0.9}, {1.80, 2.00, 0.5},
                                            {2.05, 2.35, 1.0}, {2.42, 2.62, 0.6}, {2.66, 2.85, 0.4}};
  ClipFrame f;
  for (const auto& s : kSyllables) f.pose.mouth_open = std::max(f.pose.mouth_open, s.open * hill(t, s.start, s.end));
  // One full turn per period. The sines below use whole multiples of it, so each has the same
  // value at 0 and at the period; a fractional multiple would make the loop jump.
  const double phase = kTau * t / period;
  f.pose.head_dy = 2.2 * f.pose.mouth_open;
  // Sways die out near the loop point, so the last frame leads into the first.
  const double sway = hold(t, 0.05, period - 0.1, 0.4);
  f.pose.head_angle = 0.035 * std::sin(2 * phase) * sway;
  f.pose.ear_angle = 0.08 * std::sin(3 * phase) * sway;
  f.pose.tail_angle = 0.15 * std::sin(phase) * sway;
  f.pose.eye_open = 1 - blink(t, 1.6);
  return f;
}

ClipFrame horn(double t) {
  ClipFrame f;
  // The shake dies away on its own: after 1 s the exponential has brought 0.2 down to about 0.067.
  const double shake = 0.2 * std::exp(-1.1 * t) * hold(t, 0.0, 2.2, 0.12);
  const double swing = std::sin(kTau * 3.2 * t);
  f.pose.head_angle = shake * swing;
  // The head shifts against its tilt, by less than 12 * 0.2 = 2.4.
  f.pose.head_dx = -12 * shake * swing;
  f.pose.horn_angle = 0.3 * std::sin(kTau * 5.5 * t) * std::exp(-1.6 * t) * hold(t, 0.0, 2.3, 0.06);
  const double dizzy = 2.4 * hold(t, 0.15, 1.9, 0.3);
  // The pupils circle 1.6 times a second. The cosine is 1 at t = 0, so it is the hold factor that
  // has to bring them to rest there, not the wave.
  f.pose.pupil_dx = dizzy * std::cos(kTau * 1.6 * t);
  f.pose.pupil_dy = dizzy * std::sin(kTau * 1.6 * t);
  f.pose.mouth_open = 0.45 * hold(t, 0.05, 1.7, 0.2);
  // The ears trail the head by 0.8 radians, about 0.04 s at 3.2 swings a second.
  f.pose.ear_angle = 1.4 * shake * std::sin(kTau * 3.2 * t - 0.8);
  f.pose.eye_open = 1 - blink(t, 2.05);
  const double lines = hold(t, 0.05, 1.6, 0.2);
  if (lines > 0) {
    // Taken after the head's angle and shift are set, so the lines follow the moving horn. The
    // offsets are added after the transform and do not turn with the head.
    const cairo_matrix_t head = head_matrix(f.pose);
    const Point tip = apply(head, {-66, -82});
    f.marks.push_back({Mark::Kind::WobbleLines, tip.x + 6, tip.y + 4, 1.1, lines, -0.5});
    f.marks.push_back({Mark::Kind::WobbleLines, tip.x + 4, tip.y + 30, 0.9, lines, 0.2});
  }
  return f;
}

ClipFrame neck(double t) {
  using namespace timing;
  ClipFrame f;
  // The first factor brings the stretch in, the second takes it out again before the clip ends at
  // 3.0 s.
  const double stretch = smooth(0.1, 0.6, t) * (1 - smooth(2.3, 2.9, t));
  f.pose.head_dy = -46 * stretch;
  f.pose.head_dx = -6 * stretch;
  const double joy = hold(t, 0.45, 2.45, 0.2);
  f.pose.eye_joy = joy;
  double pulse = 0;
  for (int k = 0; k < kGiggleCount; ++k) {
    const double start = kGiggleStart + k * kGiggleBeat;
    // The windows do not overlap: the first runs from 0.63 to 0.786 s and the second starts at
    // 0.80, so the mouth moves once per giggle.
    pulse = std::max(pulse, hill(t, start - 0.02, start + kGiggleBeat * 0.8));
  }
  f.pose.mouth_open = joy * (0.3 + 0.5 * pulse);
  f.pose.head_angle = 0.06 * std::sin(kTau * (t - kGiggleStart) / kGiggleBeat) * joy;
  f.pose.blush = 0.55 * joy;
  f.pose.ear_angle = -0.2 * stretch;
  f.pose.tail_angle = 0.2 * std::sin(kTau * 2 * t) * joy;
  f.pose.eye_open = 1 - blink(t, 2.7);
  static constexpr Point kSparkles[] = {{206, 78}, {178, 108}, {218, 132}, {196, 52}};
  for (int k = 0; k < 4; ++k) {
    // Ranges from 0 to 1; the k * 1.7 offset keeps the four sparkles out of step.
    const double twinkle = 0.5 + 0.5 * std::sin(kTau * 2.5 * t + k * 1.7);
    const double a = joy * twinkle;
    if (a > 0.02) {
      f.marks.push_back({Mark::Kind::Sparkle, kSparkles[k].x, kSparkles[k].y, 0.7 + 0.5 * twinkle, a, t * 2 + k});
    }
  }
  return f;
}

ClipFrame udder(double t) {
  ClipFrame f;
  constexpr double kTakeOff = 0.3, kLanding = 0.95;
  // Half a sine wave from take-off to landing, highest at 0.625 s, where the lift is 28. Without
  // the time limits the sine would go on outside the jump and turn negative.
  const double air = (t > kTakeOff && t < kLanding) ? std::sin(M_PI * (t - kTakeOff) / (kLanding - kTakeOff)) : 0;
  f.pose.lift = 28 * air;
  // Squashed around take-off, slightly stretched in the air and squashed again around landing.
  f.pose.squash = 0.10 * hill(t, 0.05, 0.36) - 0.05 * air + 0.09 * hill(t, 0.92, 1.25);
  for (int leg = 0; leg < kLegCount; ++leg) {
    f.pose.hoof_lift[static_cast<std::size_t>(leg)] = 12 * air;
    const bool front = leg == static_cast<int>(Leg::NearFront) || leg == static_cast<int>(Leg::FarFront);
    f.pose.hoof_shift[static_cast<std::size_t>(leg)] = (front ? 5 : -3) * air;
  }
  f.pose.blush = hold(t, 0.3, 2.35, 0.3);
  f.pose.eye_joy = hold(t, 0.25, 1.15, 0.1);
  f.pose.mouth_open = 0.65 * hold(t, timing::kMooStart, timing::kMooEnd, 0.15);
  f.pose.ear_angle = -0.35 * air;
  f.pose.tail_angle = 0.5 * air;
  f.pose.eye_open = 1 - blink(t, 1.95);
  static constexpr struct {
    double start;
    Point from;
  } kHearts[] = {{0.5, {312, 116}}, {0.75, {108, 128}}, {1.0, {330, 100}}, {1.25, {150, 124}}};
  for (const auto& heart : kHearts) {
    // Progress of a heart from 0 to 1 over 1.1 s. At t = 1.05 the first is at 0.5 and has risen
    // 35, from 116 to 81. The last ends at 2.35 s, inside the 2.5 s clip.
    const double p = (t - heart.start) / 1.1;
    if (p <= 0 || p >= 1) continue;
    f.marks.push_back({Mark::Kind::Heart, heart.from.x + 8 * std::sin(kTau * p), heart.from.y - 70 * p, 0.9 + 0.4 * p,
                       std::sin(M_PI * p), 0.2 * std::sin(kTau * p * 1.5)});
  }
  return f;
}

ClipFrame whistle(double t) {
  ClipFrame f;
  const double pucker = smooth(0.05, 0.3, t) * (1 - smooth(3.05, 3.4, t));
  f.pose.pucker = pucker;
  // A blink on top of a full pucker gives 1 - 0.5 - 0.5 = 0, so the eye closes exactly and does
  // not go below zero.
  f.pose.eye_open = 1 - 0.5 * pucker - 0.5 * blink(t, 2.0);
  f.pose.head_angle = 0.07 * std::sin(kTau * (t - 0.3) / 1.1) * hold(t, 0.3, 3.3, 0.4);
  f.pose.head_dy = -3 * pucker;
  f.pose.tail_angle = 0.3 * std::sin(kTau * t / 1.1) * pucker;
  f.pose.ear_angle = 0.1 * std::sin(kTau * t / 0.55) * pucker;
  // Needs the head's angle and shift and the pucker set above; a mouth that moved later would
  // leave the notes behind.
  const Point mouth = mouth_point(f.pose);
  for (std::size_t n = 0; n < timing::kWhistleTune.size(); ++n) {
    // Each note of the tune sends up one mark for 0.8 s. The last starts at 2.66 and ends at 3.46
    // s, just before the clip does.
    const double p = (t - timing::kWhistleTune[n].start) / 0.8;
    if (p <= 0 || p >= 1) continue;
    const double side = n % 2 == 0 ? -1 : 1;
    const double x = mouth.x + side * (36 + 18 * p) + 5 * std::sin(kTau * p * 1.3);
    const double y = mouth.y - 8 - 95 * p;
    const auto kind = n % 3 == 1 ? Mark::Kind::DoubleNote : Mark::Kind::Note;
    // The fifth value climbs quickly during the first sixth of the way and then falls evenly to
    // zero: 0.5 at p = 0.5.
    f.marks.push_back({kind, x, y, 1.3 + 0.4 * p, std::min(1.0, p * 6) * (1 - p), 0.25 * std::sin(kTau * p)});
  }
  return f;
}

ClipFrame legs(double t) {
  using namespace timing;
  ClipFrame f;
  double bounce = 0;
  for (const Tap& tap : kTaps) {
    const auto i = static_cast<std::size_t>(tap.leg);
    // The lift window ends on the tap itself: for the tap at 0.40 s it starts at 0.24.
    const double up = hill(t, tap.time - kTapLift, tap.time);
    // Several taps share a leg, so the maximum keeps a tap whose window is elsewhere from wiping
    // out the current lift.
    f.pose.hoof_lift[i] = std::max(f.pose.hoof_lift[i], 14 * up);
    f.pose.hoof_shift[i] = std::max(f.pose.hoof_shift[i], 6 * up);
    bounce = std::max(bounce, hill(t, tap.time - 0.05, tap.time + 0.1));
  }
  const double dance = hold(t, 0.2, 2.75, 0.2);
  f.pose.body_bob = 3 * bounce;
  f.pose.mouth_open = 0.3 * dance;
  f.pose.head_angle = 0.06 * std::sin(kTau * 2.5 * (t - 0.2)) * dance;
  f.pose.tail_angle = 0.35 * std::sin(kTau * 2.5 * t) * dance;
  f.pose.ear_angle = 0.12 * std::sin(kTau * 5 * t) * dance;
  f.pose.eye_open = 1 - blink(t, 2.74);
  // A second pass, because hoof_point reads the pose and all hooves and the body bob must be final
  // first. A burst lasts 0.2 s from its tap and is at half strength after 0.1 s.
  for (const Tap& tap : kTaps) {
    const double since = t - tap.time;
    if (since < 0 || since >= 0.2) continue;
    const Point hoof = hoof_point(f.pose, tap.leg);
    f.marks.push_back({Mark::Kind::TapBurst, hoof.x, hoof.y - 4, 1.2 + 2.5 * since, 1 - since / 0.2, 0});
  }
  return f;
}

}  // namespace

// Only the talking motion scales with the clip's length. The others use fixed times, so a new
// length in kClips needs matching changes in their functions to keep the ends at rest.
ClipFrame clip_frame(const ClipSpec& clip, double t) {
  switch (clip.kind) {
    case ClipKind::Talking: return talking(t, clip.seconds);
    case ClipKind::Horn: return horn(t);
    case ClipKind::Neck: return neck(t);
    case ClipKind::Udder: return udder(t);
    case ClipKind::Whistle: return whistle(t);
    case ClipKind::Legs: return legs(t);
  }
  return {};
}

}  // namespace mimlow::art
