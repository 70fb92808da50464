#pragma once

#include "cow_pose.h"

#include <cairo.h>

namespace mimlow::art {

struct Point {
  double x = 0, y = 0;
};

// Rest positions of the cow's parts in form coordinates. The head is drawn
// in its own coordinates with the origin at the middle of the skull.
namespace layout {
inline constexpr Point kHeadCentre{129, 163};
inline constexpr double kSkullRadius = 40;
inline constexpr Point kBodyTopLeft{211, 30};
inline constexpr Point kBodyBottomRight{348, 106};
inline constexpr double kGroundY = 212;           // where the hooves stand
inline constexpr Point kNeckRoot{226, 70};        // inside the body
inline constexpr Point kNeckHeadEnd{22, -4};      // head coordinates
inline constexpr Point kMouth{0, 38};             // head coordinates
inline constexpr Point kHornTip{-66, -82};        // head coordinates
inline constexpr Point kTailRoot{336, 42};
inline constexpr Point kHips[kLegCount] = {{262, 92}, {312, 90}, {240, 96}, {334, 94}};
inline constexpr Point kHooves[kLegCount] = {{266, kGroundY - 3}, {310, kGroundY - 3}, {238, kGroundY}, {336, kGroundY}};
}  // namespace layout

// The transform that lifts and squashes the whole cow (identity at rest).
cairo_matrix_t cow_matrix(const CowPose& pose);

// Head coordinates to form coordinates, including the cow transform.
cairo_matrix_t head_matrix(const CowPose& pose);

Point apply(const cairo_matrix_t& m, Point p);

Point mouth_point(const CowPose& pose);
Point horn_tip_point(const CowPose& pose);
Point hoof_point(const CowPose& pose, Leg leg);

}  // namespace mimlow::art

namespace mimlow::art {
// Head coordinates to the cow's own (unlifted) coordinates.
cairo_matrix_t head_local_matrix(const CowPose& pose);
}  // namespace mimlow::art
