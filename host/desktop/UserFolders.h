// Where a desktop program keeps its files: the user's own folders (pictures,
// videos), as the user-dirs configuration names them, and the XDG base
// folders for state and configuration.
#pragma once

#include <filesystem>
#include <string_view>

namespace mimlow::desktop {

// The folder user-dirs.dirs gives for `name` ("PICTURES", "VIDEOS"), else
// the XDG_<name>_DIR variable, else ~/`usual` when that exists, else home.
std::filesystem::path UserFolder(std::string_view name, std::string_view usual);

// $`variable` when it holds an absolute path, else ~/`fallback`.
std::filesystem::path BaseFolder(const char* variable, std::string_view fallback);

std::filesystem::path HomeFolder();

}  // namespace mimlow::desktop
