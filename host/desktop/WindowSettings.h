// The window's scale and full-screen state, and the speaker's volume, kept
// between runs in $XDG_CONFIG_HOME/mimlow/window.conf as "key=value" lines.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace mimlow::desktop {

struct WindowSettings {
  std::optional<int> scale;
  std::optional<bool> fullscreen;
  std::optional<int> volume;  // the speaker's step, 0 to 10
  std::optional<bool> muted;
  bool operator==(const WindowSettings&) const = default;
};

std::filesystem::path WindowSettingsFile();

// What the file holds; a missing file, and lines that are not understood or
// out of range, give nothing for their setting.
WindowSettings LoadWindowSettings(const std::filesystem::path& file);

// Writes the settings through a temporary file, so a failure leaves the old
// file as it was; false, with the reason, on failure.
bool SaveWindowSettings(const std::filesystem::path& file, const WindowSettings& settings, std::string& error);

}  // namespace mimlow::desktop
