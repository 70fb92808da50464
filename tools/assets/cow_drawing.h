#pragma once

#include "cow_paint.h"
#include "cow_pose.h"

namespace mimlow::art {

// Draws the whole cow in form coordinates; `marked` paints one part flat.
void draw_cow(cairo_t* cr, const CowPose& pose, CowPart marked = CowPart::None);

// Draws only the head (with horn and ears), centred on the origin.
void draw_cow_head(cairo_t* cr, const CowPose& pose);

}  // namespace mimlow::art
