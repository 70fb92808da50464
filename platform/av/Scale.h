#pragma once
// Resizing RGBA pictures with bilinear filtering (libswscale; in the web
// edition, the formulas of PixelFormulas.h). Each channel, alpha included,
// is filtered independently; results are reproducible across machines.

#include "av/Image.h"

namespace osp::av {

// src scaled to width x height. Returns an empty Image when src is empty or
// invalid, or when the requested size is not positive or is absurdly large.
Image Resize(const Image& src, int width, int height);

}  // namespace osp::av
