#pragma once

#include <filesystem>

#include "cairo_handles.h"
#include "rgb_image.h"

namespace mimlow::art {

// Writes a PNG through a temporary file, so a failure leaves nothing behind.
// Throws std::runtime_error on failure.
void write_png(cairo_surface_t* surface, const std::filesystem::path& path);
void write_png(const RgbImage& image, const std::filesystem::path& path, int scale = 1);

}  // namespace mimlow::art
