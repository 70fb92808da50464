#pragma once
// Decoding still pictures (JPEG, PNG and any other image FFmpeg reads) into
// RGBA. Bad input never yields a partial picture: a missing, empty,
// truncated, damaged or oversized (more than 16384 pixels a side) picture
// gives nullopt and a message saying which.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "av/Image.h"

namespace osp::av {

std::optional<Image> DecodePicture(const std::filesystem::path& path, std::string& error);

// The same from bytes in memory (for pictures held in archives or caches).
std::optional<Image> DecodePictureBytes(std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace osp::av
