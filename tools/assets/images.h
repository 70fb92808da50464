#pragma once
// The tool's pictures are the media layer's RGBA images, so that they go to
// its encoders as they are. Alpha is always opaque here.

#include <cairo.h>

#include "av/Image.h"

namespace mimlow::art {

using osp::av::Image;

// Copies an opaque ARGB32 surface (its alpha is ignored).
Image image_from_surface(cairo_surface_t* surface);

// Throws std::out_of_range when the box leaves the image.
Image crop(const Image& image, int x, int y, int width, int height);

}  // namespace mimlow::art
