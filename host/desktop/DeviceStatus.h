// Whether the run has a microphone and a speaker: while one is missing the
// window's title says so, and each time one goes missing one line on
// standard error says why (the log has the platform's own line). Event
// thread only.
#pragma once

#include <functional>
#include <string>

#include "AudioDevices.h"

namespace mimlow::desktop {

class DeviceStatus {
 public:
  using TitleSink = std::function<void(const std::string&)>;
  explicit DeviceStatus(TitleSink title) : title_(std::move(title)) {}

  void Missing(Direction direction, const std::string& reason);
  void Present(Direction direction);
  bool IsMissing(Direction direction) const { return missing_[Index(direction)]; }

  // "Mimlow", or "Mimlow (no microphone, no speaker)" and the like.
  static std::string Title(bool noMicrophone, bool noSpeaker);

 private:
  static int Index(Direction d) { return d == Direction::Capture ? 0 : 1; }
  void Retitle();

  TitleSink title_;
  bool missing_[2] = {false, false};
};

}  // namespace mimlow::desktop
