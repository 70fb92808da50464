/*
 * Builds time-stamped names not yet taken in a folder and writes the given picture as a PNG under
 * one. SaveScreenshot makes the folder before it picks the name, and either a folder or a write
 * failure comes back through `error`.
 */
#include "Screenshot.h"

#include <system_error>

#include "UserFolders.h"
#include "av/PngWriter.h"

namespace mimlow::desktop {

namespace fs = std::filesystem;

fs::path StampedPath(const fs::path& folder, const std::tm& localTime, const std::string& extension) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &localTime);
  const std::string base = std::string("mimlow-") + stamp;
  fs::path candidate = folder / (base + extension);
  std::error_code ec;
  // The plain name counts as the first, so numbering starts at 2. If the check itself fails,
  // exists returns false and the current candidate is used.
  for (int n = 2; fs::exists(candidate, ec); ++n) candidate = folder / (base + "-" + std::to_string(n) + extension);
  return candidate;
}

fs::path ScreenshotPath(const fs::path& folder, const std::tm& localTime) {
  return StampedPath(folder, localTime, ".png");
}

std::tm LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Fills our own struct rather than the static one localtime shares between callers.
  localtime_r(&now, &local);
  return local;
}

fs::path ScreenshotFolder() { return UserFolder("PICTURES", "Pictures") / "Mimlow"; }

std::optional<fs::path> SaveScreenshot(const osp::av::Image& screen, const fs::path& folder, std::string& error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    error = "cannot make the folder " + folder.string() + ": " + ec.message();
    return std::nullopt;
  }
  const fs::path path = ScreenshotPath(folder, LocalTimeNow());
  if (!osp::av::WritePng(screen, path, error)) return std::nullopt;
  return path;
}

}  // namespace mimlow::desktop
