/*
 * Picture decoding that yields no image for any path and puts a reason in `error`.
 */
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include "av/Image.h"
namespace osp::av {
inline std::optional<Image> DecodePicture(const std::filesystem::path&, std::string& error) { error = "no decoder yet"; return std::nullopt; }
}
