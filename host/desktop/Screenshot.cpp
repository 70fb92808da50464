#include "Screenshot.h"

#include <system_error>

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

std::optional<fs::path> SaveScreenshot(const osp::av::Image& screen, std::string& error) {
  std::error_code ec;
  const fs::path folder = fs::current_path(ec);
  if (ec) {
    error = "no current folder: " + ec.message();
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
