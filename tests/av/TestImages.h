#pragma once
// Pictures with content that shows up mistakes: every pixel differs, and
// alpha varies too.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "av/Image.h"

namespace osp::av::test {

inline Image Pattern(int width, int height, int seed = 0) {
  Image image = Image::Filled(width, height, 0, 0, 0, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image.Pixel(x, y);
      p[0] = static_cast<std::uint8_t>(x * 7 + seed);
      p[1] = static_cast<std::uint8_t>(y * 5 + seed * 3);
      p[2] = static_cast<std::uint8_t>((x ^ y) + seed * 11);
      p[3] = static_cast<std::uint8_t>(255 - (x + y) % 256);
    }
  return image;
}

// Largest per-channel difference over the colour channels (alpha ignored).
inline int MaxColourDifference(const Image& a, const Image& b) {
  int worst = 0;
  for (std::size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i) {
    if (i % 4 == 3) continue;
    worst = std::max(worst, std::abs(int{a.rgba[i]} - int{b.rgba[i]}));
  }
  return worst;
}

// Mean per-channel difference over the colour channels.
inline double MeanColourDifference(const Image& a, const Image& b) {
  double total = 0;
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i) {
    if (i % 4 == 3) continue;
    total += std::abs(int{a.rgba[i]} - int{b.rgba[i]});
    ++count;
  }
  return count ? total / static_cast<double>(count) : 0;
}

}  // namespace osp::av::test
