#pragma once
// Encoding RGBA pictures as PNG (lossless, alpha kept). WritePng replaces the
// target only once the whole file is on disk, so a failure or crash never
// leaves a half-written picture behind.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "av/Image.h"

namespace osp::av {

std::optional<std::vector<std::uint8_t>> EncodePng(const Image& image, std::string& error);

bool WritePng(const Image& image, const std::filesystem::path& path, std::string& error);

}  // namespace osp::av
