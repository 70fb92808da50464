/*
 * Makes RGBA images of one colour and checks that an image's byte count fits its sides at four
 * bytes a pixel.
 */
#include "av/Image.h"

namespace osp::av {

Image Image::Filled(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                    std::uint8_t a) {
  Image image;
  if (width <= 0 || height <= 0) return image;
  image.width = width;
  image.height = height;
  // Each side is widened before multiplying, so 40000 x 40000 x 4 does not overflow int.
  image.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    image.rgba[i] = r;
    image.rgba[i + 1] = g;
    image.rgba[i + 2] = b;
    image.rgba[i + 3] = a;
  }
  return image;
}

bool Image::IsValid() const {
  if (width <= 0 || height <= 0) return false;
  return rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

}  // namespace osp::av
