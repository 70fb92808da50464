/*
 * Turns drawings into PNG files in two steps: Cairo encodes the whole picture into a string in
 * memory, then write_file puts those bytes on disk in one atomic write. The Image overload first
 * paints its pixels onto a Cairo surface and then takes the same path.
 */
#include "png_output.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>

#include "av/AtomicFile.h"

namespace mimlow::art {

// The lambda captures nothing, so it converts to the plain function pointer Cairo wants; the
// target string travels in closure.
cairo_write_func_t append_to_string() {
  return [](void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  };
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::string error;
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (!osp::av::WriteFileAtomically(path, data, error)) throw std::runtime_error(error);
}

void write_png(cairo_surface_t* surface, const std::filesystem::path& path) {
  std::string bytes;
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface, append_to_string(), &bytes);
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot write " + path.string() + ": " + cairo_status_to_string(status));
  }
  write_file(path, bytes);
}

void write_png(const Image& image, const std::filesystem::path& path, int scale) {
  auto surface = make_surface(image.width * scale, image.height * scale);
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < image.height * scale; ++y) {
    for (int x = 0; x < image.width * scale; ++x) {
      // Integer division repeats each source pixel as a block: at scale 2, columns 4 and 5 both
      // read source column 2.
      const std::uint8_t* p = image.Pixel(x / scale, y / scale);
      // Cairo's 32-bit pixels are native-endian words with alpha on top, so red 255, green 128,
      // blue 0 becomes 0xffff8000.
      const std::uint32_t argb = 0xff000000u | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
      std::memcpy(data + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4, &argb, 4);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  write_png(surface.get(), path);
}

}  // namespace mimlow::art
