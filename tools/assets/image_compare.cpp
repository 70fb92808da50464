#include "image_compare.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace mimlow::art {

ImageDifference compare_images(const RgbImage& a, const RgbImage& b) {
  if (a.width != b.width || a.height != b.height || a.width == 0 || a.height == 0) {
    throw std::invalid_argument("images to compare differ in size");
  }
  constexpr int kBlock = 16;
  ImageDifference result;
  double total = 0;
  for (int by = 0; by < a.height; by += kBlock) {
    for (int bx = 0; bx < a.width; bx += kBlock) {
      double block_sum = 0;
      int count = 0;
      for (int y = by; y < std::min(by + kBlock, a.height); ++y) {
        for (int x = bx; x < std::min(bx + kBlock, a.width); ++x) {
          const auto* pa = a.at(x, y);
          const auto* pb = b.at(x, y);
          for (int c = 0; c < 3; ++c) block_sum += std::abs(int{pa[c]} - int{pb[c]});
          count += 3;
        }
      }
      total += block_sum;
      result.worst_block = std::max(result.worst_block, block_sum / count);
    }
  }
  result.mean = total / (static_cast<double>(a.width) * a.height * 3);
  return result;
}

int darkest_channel(const RgbImage& image, int x0, int x1) {
  int darkest = 255;
  for (int y = 0; y < image.height; ++y) {
    for (int x = std::max(0, x0); x < std::min(x1, image.width); ++x) {
      const auto* p = image.at(x, y);
      darkest = std::min({darkest, int{p[0]}, int{p[1]}, int{p[2]}});
    }
  }
  return darkest;
}

}  // namespace mimlow::art
