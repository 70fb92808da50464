// F12: the screen as last presented, saved as a PNG in the current folder.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "av/Image.h"

namespace mimlow::desktop {

// mimlow-YYYYMMDD-HHMMSS.png in `folder`, with -2, -3, ... added when that
// name is taken.
std::filesystem::path ScreenshotPath(const std::filesystem::path& folder, const std::tm& localTime);

// Saves the picture under a new name in the current folder; the path, or
// nullopt and the reason.
std::optional<std::filesystem::path> SaveScreenshot(const osp::av::Image& screen, std::string& error);

}  // namespace mimlow::desktop
