#pragma once

#include "cow_paint.h"
#include "cow_pose.h"

namespace mimlow::art {

// Each draws in the cow's own coordinates (form coordinates at rest).
void draw_shadow(cairo_t* cr, const CowPose& pose);
void draw_leg(cairo_t* cr, const CowPose& pose, Leg leg);
void draw_tail(cairo_t* cr, const CowPose& pose);
void draw_neck(cairo_t* cr, const CowPose& pose, bool marked);
void draw_body(cairo_t* cr, const CowPose& pose);
void draw_udder(cairo_t* cr, const CowPose& pose, bool marked);

// Draws in head coordinates (origin at the middle of the skull).
void draw_head_local(cairo_t* cr, const CowPose& pose, CowPart marked);
void draw_horn_local(cairo_t* cr, const CowPose& pose, bool marked);
void draw_face_local(cairo_t* cr, const CowPose& pose);

}  // namespace mimlow::art
