#include "Screenshot.h"

#include <system_error>

#include "UserFolders.h"
#include "av/PngWriter.h"

namespace mimlow::desktop {

namespace fs = std::filesystem;

fs::path ScreenshotPath(const fs::path& folder, const std::tm& localTime) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &localTime);
  const std::string base = std::string("mimlow-") + stamp;
  fs::path candidate = folder / (base + ".png");
  std::error_code ec;
  for (int n = 2; fs::exists(candidate, ec); ++n) candidate = folder / (base + "-" + std::to_string(n) + ".png");
  return candidate;
}

fs::path ScreenshotFolder() { return UserFolder("PICTURES", "Pictures") / "Mimlow"; }

std::optional<fs::path> SaveScreenshot(const osp::av::Image& screen, const fs::path& folder, std::string& error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    error = "cannot make the folder " + folder.string() + ": " + ec.message();
    return std::nullopt;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const fs::path path = ScreenshotPath(folder, local);
  if (!osp::av::WritePng(screen, path, error)) return std::nullopt;
  return path;
}

}  // namespace mimlow::desktop
