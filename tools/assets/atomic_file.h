#pragma once

#include <filesystem>
#include <functional>

namespace mimlow::art {

// Calls `write` with a temporary path next to `path`, then renames it into
// place. If `write` throws, the temporary file is removed and the exception
// passes on; an existing file at `path` stays as it was.
void write_atomically(const std::filesystem::path& path,
                      const std::function<void(const std::filesystem::path& temporary)>& write);

}  // namespace mimlow::art
