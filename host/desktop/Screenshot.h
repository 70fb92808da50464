// F12: the screen as last presented, saved as a PNG in the user's pictures.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "av/Image.h"

namespace mimlow::desktop {

// mimlow-YYYYMMDD-HHMMSS<extension> in `folder`, with -2, -3, ... added when
// that name is taken.
std::filesystem::path StampedPath(const std::filesystem::path& folder, const std::tm& localTime,
                                  const std::string& extension);
std::filesystem::path ScreenshotPath(const std::filesystem::path& folder, const std::tm& localTime);
std::tm LocalTimeNow();

// The folder screenshots go to: Mimlow in the user's pictures folder.
std::filesystem::path ScreenshotFolder();

// Saves the picture under a new name in `folder`, made if missing; the path,
// or nullopt and the reason.
std::optional<std::filesystem::path> SaveScreenshot(const osp::av::Image& screen, const std::filesystem::path& folder,
                                                    std::string& error);

}  // namespace mimlow::desktop
