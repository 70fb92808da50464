#pragma once
// An 8-bit RGBA picture in memory: rows top to bottom, no padding between
// rows (stride is width * 4). The common currency of the media layer: the
// decoders produce it, the writers and the scaler take it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace osp::av {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  // A width x height picture with every pixel set to (r, g, b, a).
  // Non-positive sizes give an empty picture.
  static Image Filled(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                      std::uint8_t a = 255);

  bool IsEmpty() const { return width <= 0 || height <= 0 || rgba.empty(); }

  // True when the buffer holds exactly width * height * 4 bytes.
  bool IsValid() const;

  std::size_t Stride() const { return static_cast<std::size_t>(width) * 4; }

  // The four bytes of pixel (x, y); no bounds check.
  std::uint8_t* Pixel(int x, int y) {
    return rgba.data() + y * Stride() + static_cast<std::size_t>(x) * 4;
  }
  const std::uint8_t* Pixel(int x, int y) const {
    return rgba.data() + y * Stride() + static_cast<std::size_t>(x) * 4;
  }

  bool operator==(const Image&) const = default;
};

}  // namespace osp::av
