/*
 * Reads and writes the few settings kept between runs, one "key=value" line each. Both directions
 * treat an unset optional as an absent line, so a setting that was never given is not turned into
 * a default by a load and a save. Loading skips what it cannot use, while saving reports its
 * failures.
 */
#include "WindowSettings.h"

#include <charconv>
#include <fstream>
#include <system_error>

#include "UserFolders.h"
#include "Volume.h"

namespace mimlow::desktop {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxScale = 16;

std::optional<bool> ParseBool(std::string_view text) {
  if (text == "true") return true;
  if (text == "false") return false;
  return std::nullopt;
}

std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: "3x" stops before the end and is refused, as are an empty
  // value and one too large for an int.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

fs::path WindowSettingsFile() { return BaseFolder("XDG_CONFIG_HOME", ".config") / "mimlow" / "window.conf"; }

WindowSettings LoadWindowSettings(const fs::path& file) {
  WindowSettings settings;
  std::ifstream in(file);
  std::string line;
  // A file that did not open fails the first read, so the settings come back empty. When a key is
  // repeated the last usable line wins: "scale=2" followed by "scale=99" gives 2.
  while (std::getline(in, line)) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string_view key = std::string_view(line).substr(0, equals);
    const std::string_view value = std::string_view(line).substr(equals + 1);
    if (key == "scale") {
      if (auto scale = ParseInt(value); scale && *scale >= 1 && *scale <= kMaxScale) settings.scale = scale;
    } else if (key == "fullscreen") {
      if (auto fullscreen = ParseBool(value)) settings.fullscreen = fullscreen;
    } else if (key == "volume") {
      if (auto volume = ParseInt(value); volume && *volume >= 0 && *volume <= Volume::kSteps) settings.volume = volume;
    } else if (key == "muted") {
      if (auto muted = ParseBool(value)) settings.muted = muted;
    }
  }
  return settings;
}

bool SaveWindowSettings(const fs::path& file, const WindowSettings& settings, std::string& error) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) {
    error = "cannot make the folder " + file.parent_path().string() + ": " + ec.message();
    return false;
  }
  // The temporary file sits in the same folder, so the rename stays within one file system.
  fs::path temporary = file;
  temporary += ".partial";
  {
    std::ofstream out(temporary, std::ios::trunc);
    if (settings.scale) out << "scale=" << *settings.scale << "\n";
    if (settings.fullscreen) out << "fullscreen=" << (*settings.fullscreen ? "true" : "false") << "\n";
    if (settings.volume) out << "volume=" << *settings.volume << "\n";
    if (settings.muted) out << "muted=" << (*settings.muted ? "true" : "false") << "\n";
    // Buffered output can fail as late as this flush, so the stream is checked after it and before
    // the old file is replaced.
    out.flush();
    if (!out) {
      error = "cannot write " + temporary.string();
      fs::remove(temporary, ec);
      return false;
    }
  }
  // The inner scope has closed the stream by now, so the complete file takes the old one's place.
  fs::rename(temporary, file, ec);
  if (ec) {
    error = "cannot write " + file.string() + ": " + ec.message();
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace mimlow::desktop
