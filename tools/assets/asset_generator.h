#pragma once

#include <filesystem>

#include "clip_catalog.h"
#include "media_files.h"

namespace mimlow::art {

// Draws every frame of a clip and synthesises its sound.
Clip render_clip(const ClipSpec& spec);

// Writes res/static.jpg, res/Video/<clips> and the icons in data/icons/hicolor
// under `root`.
// Throws (MediaError, std::runtime_error, filesystem errors) on failure.
void generate_assets(const std::filesystem::path& root);

// PNG pictures to look at: the still, the icon and every `step`th frame of
// each clip, twice the size.
void write_preview(const std::filesystem::path& folder, int step);

}  // namespace mimlow::art
