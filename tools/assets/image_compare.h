#pragma once

#include "images.h"

namespace mimlow::art {

// Differences between two pictures after averaging 4 x 4 pixel cells, which
// evens out coding noise along outlines but keeps anything that moved.
struct ImageDifference {
  double mean = 0;         // mean absolute difference per channel, 0..255
  double worst_block = 0;  // the same for the worst 16 x 16 pixel block
};

// Both images must have the same size, a multiple of 16 (std::invalid_argument otherwise).
ImageDifference compare_images(const Image& a, const Image& b);

// Smallest channel value inside columns [x0, x1) of the image.
int darkest_channel(const Image& image, int x0, int x1);

}  // namespace mimlow::art
