/*
 * Puts the whole cow together by calling the part functions from back to front, or draws the head
 * alone in head coordinates without any head or cow transform.
 */
#include "cow_drawing.h"

#include "cow_layout.h"
#include "cow_parts.h"

namespace mimlow::art {

void draw_cow(cairo_t* cr, const CowPose& pose, CowPart marked) {
  // Drawn before the cow transform is applied, so the shadow stays on the ground while the cow
  // lifts or squashes.
  draw_shadow(cr, pose);
  SavedState keep(cr);
  const cairo_matrix_t cow = cow_matrix(pose);
  cairo_transform(cr, &cow);
  // Back to front: far legs and tail, neck, near legs, body, udder, head.
  draw_leg(cr, pose, Leg::FarFront);
  draw_leg(cr, pose, Leg::FarHind);
  draw_tail(cr, pose);
  draw_neck(cr, pose, marked == CowPart::Neck);
  draw_leg(cr, pose, Leg::NearFront);
  draw_leg(cr, pose, Leg::NearHind);
  draw_body(cr, pose);
  draw_udder(cr, pose, marked == CowPart::Udder);
  const cairo_matrix_t head = head_local_matrix(pose);
  cairo_transform(cr, &head);
  draw_head_local(cr, pose, marked);
}

void draw_cow_head(cairo_t* cr, const CowPose& pose) { draw_head_local(cr, pose, CowPart::None); }

}  // namespace mimlow::art
