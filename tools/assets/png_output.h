#pragma once

#include <filesystem>

#include "cairo_handles.h"
#include "images.h"

namespace mimlow::art {

// Writes a PNG through a temporary file, so a failure leaves nothing behind.
// Throws std::runtime_error on failure.
void write_png(cairo_surface_t* surface, const std::filesystem::path& path);
void write_png(const Image& image, const std::filesystem::path& path, int scale = 1);

// Puts bytes that Cairo wrote into memory in place as the file at path.
void write_file(const std::filesystem::path& path, const std::string& bytes);
cairo_write_func_t append_to_string();  // its closure is a std::string*

}  // namespace mimlow::art
