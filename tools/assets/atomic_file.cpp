#include "atomic_file.h"

#include <system_error>

namespace mimlow::art {

void write_atomically(const std::filesystem::path& path,
                      const std::function<void(const std::filesystem::path& temporary)>& write) {
  // Keep the extension: FFmpeg picks some writers by the file name.
  std::filesystem::path temporary = path;
  temporary.replace_filename(".partial-" + path.filename().string());
  try {
    write(temporary);
    std::filesystem::rename(temporary, path);
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw;
  }
}

}  // namespace mimlow::art
