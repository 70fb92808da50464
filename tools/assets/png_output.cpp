#include "png_output.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "atomic_file.h"

namespace mimlow::art {

void write_png(cairo_surface_t* surface, const std::filesystem::path& path) {
  write_atomically(path, [surface, &path](const std::filesystem::path& temporary) {
    const cairo_status_t status = cairo_surface_write_to_png(surface, temporary.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
      throw std::runtime_error("cannot write " + path.string() + ": " + cairo_status_to_string(status));
    }
  });
}

void write_png(const RgbImage& image, const std::filesystem::path& path, int scale) {
  auto surface = make_surface(image.width * scale, image.height * scale);
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < image.height * scale; ++y) {
    for (int x = 0; x < image.width * scale; ++x) {
      const std::uint8_t* p = image.at(x / scale, y / scale);
      const std::uint32_t argb = 0xff000000u | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
      std::memcpy(data + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4, &argb, 4);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  write_png(surface.get(), path);
}

}  // namespace mimlow::art
