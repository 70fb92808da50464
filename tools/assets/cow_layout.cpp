/*
 * Turns a pose into the transforms that the drawing code uses and into the places of the mouth,
 * horn tip and hooves. Points in head coordinates pass through the head's shift and turn and then
 * the cow's lift and squash; hoof points need only the latter.
 */
#include "cow_layout.h"

namespace mimlow::art {

cairo_matrix_t cow_matrix(const CowPose& pose) {
  // Squash about the point between the hooves so that the cow stays on the ground.
  constexpr double kPivotX = 240;
  cairo_matrix_t m;
  // Cairo applies the last call first: the pivot moves to the origin, is scaled there, and moves
  // back with the lift. With squash 0.2 a point at y 30 lands at 212 - 182 * 0.8 = 66.4, while the
  // ground line stays at 212.
  cairo_matrix_init_translate(&m, kPivotX, layout::kGroundY - pose.lift);
  cairo_matrix_scale(&m, 1 + 0.5 * pose.squash, 1 - pose.squash);
  cairo_matrix_translate(&m, -kPivotX, -layout::kGroundY);
  return m;
}

cairo_matrix_t head_local_matrix(const CowPose& pose) {
  cairo_matrix_t m;
  // The head takes half of the body's bob, so it dips less than the body.
  cairo_matrix_init_translate(&m, layout::kHeadCentre.x + pose.head_dx,
                              layout::kHeadCentre.y + pose.head_dy + pose.body_bob * 0.5);
  cairo_matrix_rotate(&m, pose.head_angle);
  return m;
}

cairo_matrix_t head_matrix(const CowPose& pose) {
  const cairo_matrix_t local = head_local_matrix(pose);
  const cairo_matrix_t cow = cow_matrix(pose);
  cairo_matrix_t m;
  cairo_matrix_multiply(&m, &local, &cow);  // local first, then the cow transform
  return m;
}

Point apply(const cairo_matrix_t& m, Point p) {
  cairo_matrix_transform_point(&m, &p.x, &p.y);
  return p;
}

Point mouth_point(const CowPose& pose) { return apply(head_matrix(pose), layout::kMouth); }

Point horn_tip_point(const CowPose& pose) { return apply(head_matrix(pose), layout::kHornTip); }

Point hoof_point(const CowPose& pose, Leg leg) {
  const auto i = static_cast<int>(leg);
  // The same offsets as in draw_leg, and the two have to stay in step.
  return apply(cow_matrix(pose), {layout::kHooves[i].x - pose.hoof_shift[i], layout::kHooves[i].y - pose.hoof_lift[i]});
}

}  // namespace mimlow::art
