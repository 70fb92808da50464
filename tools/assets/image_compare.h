#pragma once

#include "rgb_image.h"

namespace mimlow::art {

struct ImageDifference {
  double mean = 0;        // mean absolute difference per channel, whole image
  double worst_block = 0; // the same, for the worst 16 x 16 block
};

// Both images must have the same size (std::invalid_argument otherwise).
ImageDifference compare_images(const RgbImage& a, const RgbImage& b);

// Smallest channel value inside columns [x0, x1) of the image.
int darkest_channel(const RgbImage& image, int x0, int x1);

}  // namespace mimlow::art
