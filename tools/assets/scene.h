#pragma once

#include <cairo.h>

namespace mimlow::art {

// Sky, sun, clouds, hills and meadow, filling the panel part of the form.
void draw_background(cairo_t* cr);

}  // namespace mimlow::art
