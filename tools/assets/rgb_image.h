#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace mimlow::art {

// Packed 8-bit RGB pixels, rows top to bottom, no padding.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  RgbImage() = default;
  RgbImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 3, 0) {}

  [[nodiscard]] std::uint8_t* at(int x, int y) { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
  [[nodiscard]] const std::uint8_t* at(int x, int y) const {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3;
  }
};

// Copies an opaque ARGB32 surface (alpha is ignored).
RgbImage image_from_surface(cairo_surface_t* surface);

RgbImage crop(const RgbImage& image, int x, int y, int width, int height);

}  // namespace mimlow::art
