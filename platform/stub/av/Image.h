/*
 * An RGBA picture, four bytes a pixel, empty when either side is not positive.
 */
#pragma once
#include <cstdint>
#include <vector>
namespace osp::av {
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  bool empty() const { return width <= 0 || height <= 0; }
};
}  // namespace osp::av
