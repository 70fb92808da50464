/*
 * Copies pixels out of a cairo image surface into the tool's image type, and cuts boxes out of
 * such images. Both functions return a new image and leave their source's pixels unchanged.
 */
#include "images.h"

#include <cstring>
#include <stdexcept>

namespace mimlow::art {

Image image_from_surface(cairo_surface_t* surface) {
  // Cairo may have drawing pending, which must land in memory before the data is read directly.
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  Image image = Image::Filled(w, h, 0, 0, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint32_t argb = 0;
      // ARGB32 is a 32-bit number in native byte order, so shifting works on any machine:
      // 0xFF336699 gives 0x33, 0x66, 0x99.
      std::memcpy(&argb, data + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4, 4);
      std::uint8_t* px = image.Pixel(x, y);
      px[0] = static_cast<std::uint8_t>(argb >> 16);
      px[1] = static_cast<std::uint8_t>(argb >> 8);
      px[2] = static_cast<std::uint8_t>(argb);
    }
  }
  return image;
}

Image crop(const Image& image, int x, int y, int width, int height) {
  // Checked before any copying, since the row copies have no bounds check of their own.
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > image.width || y + height > image.height) {
    throw std::out_of_range("crop outside the image");
  }
  Image out = Image::Filled(width, height, 0, 0, 0);
  for (int row = 0; row < height; ++row) {
    std::memcpy(out.Pixel(0, row), image.Pixel(x, y + row), out.Stride());
  }
  return out;
}

}  // namespace mimlow::art
