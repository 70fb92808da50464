// Records every frame the headless display is given, at its virtual time, as
// an MP4 file. Frames presented at the same millisecond count as one: the
// last of them is what was on screen.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "av/Image.h"
#include "av/VideoWriter.h"
#include "runtime/Host.h"

namespace mimlow::headless {

class ScreenRecorder {
 public:
  bool Open(const std::filesystem::path& path, std::string& error);
  void Present(std::shared_ptr<const osp::runtime::ScreenPicture> frame, osp::runtime::Time at);
  bool Close(std::string& error);
  bool IsOpen() const { return open_; }

 private:
  bool Flush(std::string& error);
  osp::av::VideoWriter writer_;
  bool open_ = false;
  std::shared_ptr<const osp::runtime::ScreenPicture> pending_;
  std::chrono::milliseconds pendingAt_{0};
  std::string error_;
};

}  // namespace mimlow::headless
