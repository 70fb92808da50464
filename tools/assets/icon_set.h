#pragma once

#include <array>
#include <filesystem>

namespace mimlow::art {

// The hicolor theme's usual sizes for an application icon.
inline constexpr std::array kIconSizes = {16, 22, 24, 32, 48, 64, 128, 256, 512};

// Writes <theme>/<N>x<N>/apps/mimlow.png for every size and
// <theme>/scalable/apps/mimlow.svg, all from the same drawing.
// Throws std::runtime_error on failure.
void write_icon_set(const std::filesystem::path& theme);

}  // namespace mimlow::art
