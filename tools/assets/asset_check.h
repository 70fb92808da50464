#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mimlow::art {

// How close a clip's first and last frames must be to the still picture's
// middle columns (mean absolute difference per channel, 0..255).
inline constexpr double kMaxMeanDifference = 4.0;
inline constexpr double kMaxBlockDifference = 10.0;  // worst 16 x 16 block
// The margins beside the clip panel must decode as white as this.
inline constexpr int kWhiteFloor = 253;

// Decodes the still picture and the clips in `res` and lists every problem
// found; empty when all is well.
std::vector<std::string> check_resources(const std::filesystem::path& res);

// Checks that the horn, neck and udder are drawn inside their touch regions.
std::vector<std::string> check_drawing();

}  // namespace mimlow::art
