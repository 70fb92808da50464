/*
 * Holds a missing flag for each direction and hands the title sink a new title only when a flag
 * changes.
 */
#include "DeviceStatus.h"

#include <cstdio>

namespace mimlow::desktop {

std::string DeviceStatus::Title(bool noMicrophone, bool noSpeaker) {
  if (!noMicrophone && !noSpeaker) return "Mimlow";
  std::string missing = noMicrophone ? "no microphone" : "";
  if (noSpeaker) missing += missing.empty() ? "no speaker" : ", no speaker";
  return "Mimlow (" + missing + ")";
}

void DeviceStatus::Missing(Direction direction, const std::string& reason) {
  bool& missing = missing_[Index(direction)];
  // While a device stays missing, further failures are dropped: only the first reason is printed,
  // until Present clears the flag.
  if (missing) return;
  missing = true;
  std::fprintf(stderr, "mimlow: no %s: %s\n", direction == Direction::Capture ? "microphone" : "speaker",
               reason.c_str());
  Retitle();
}

void DeviceStatus::Present(Direction direction) {
  bool& missing = missing_[Index(direction)];
  if (!missing) return;
  missing = false;
  Retitle();
}

void DeviceStatus::Retitle() {
  if (title_) title_(Title(missing_[0], missing_[1]));
}

}  // namespace mimlow::desktop
