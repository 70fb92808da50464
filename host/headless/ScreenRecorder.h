// Records every frame the headless display is given, at its virtual time, as
// an MP4 file, with the speaker's sound when asked. Frames presented at the
// same millisecond count as one: the last of them is what was on screen.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "av/Image.h"
#include "av/VideoWriter.h"
#include "runtime/Host.h"

namespace mimlow::headless {

class ScreenRecorder {
 public:
  bool Open(const std::filesystem::path& path, std::string& error) { return Open(path, false, error); }
  // With `withSound`, the file has a 48000 Hz sound track fed by WriteSound.
  bool Open(const std::filesystem::path& path, bool withSound, std::string& error);
  void Present(std::shared_ptr<const osp::runtime::ScreenPicture> frame, osp::runtime::Time at);
  // The speaker's samples, in order from t = 0.
  void WriteSound(std::span<const std::int16_t> samples);
  bool Close(std::string& error);
  bool IsOpen() const { return open_; }
  bool Failed() const { return !error_.empty(); }

 private:
  bool Flush(std::string& error);
  osp::av::VideoWriter writer_;
  bool open_ = false;
  std::shared_ptr<const osp::runtime::ScreenPicture> pending_;
  std::chrono::milliseconds pendingAt_{0};
  std::string error_;
};

}  // namespace mimlow::headless
