/*
 * Resizes RGBA pictures by nearest neighbour: each target pixel copies the source pixel at its
 * scaled position, rounded down, so 4 columns made into 2 take columns 0 and 2.
 */
#pragma once
#include "av/Image.h"
namespace osp::av {
inline Image Resize(const Image& src, int width, int height) {
  Image out{width, height, std::vector<std::uint8_t>(static_cast<size_t>(width) * height * 4)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 4; ++c)
        out.rgba[(static_cast<size_t>(y) * width + x) * 4 + c] =
            src.rgba[(static_cast<size_t>(y * src.height / height) * src.width + x * src.width / width) * 4 + c];
  return out;
}
}  // namespace osp::av
