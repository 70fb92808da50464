/*
 * PNG saving that writes nothing, returns false and gives a reason.
 */
#pragma once
#include <filesystem>
#include <string>
#include "av/Image.h"
namespace osp::av {
inline bool WritePng(const Image&, const std::filesystem::path&, std::string& error) { error = "no encoder yet"; return false; }
}
