#pragma once

#include "cairo_handles.h"
#include "cow_paint.h"
#include "cow_pose.h"
#include "effects.h"
#include "images.h"

namespace mimlow::art {

// The whole form: white, with the scene in the panel's columns.
Image render_form(const CowPose& pose, const Marks& marks = {}, CowPart marked = CowPart::None);

// What the clip panel shows: form columns 40..359.
Image render_panel(const CowPose& pose, const Marks& marks = {});

// The app icon: the cow's head on a round meadow badge, transparent around it,
// drawn into the square (0, 0, size, size) of any surface.
void draw_icon(cairo_t* cr, double size);
SurfacePtr render_icon(int size);

}  // namespace mimlow::art
