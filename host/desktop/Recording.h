// F9: what the window shows and what the speaker plays, recorded as an MP4
// file (H.264 and AAC, the 400 x 240 screen) on the real clock. Event thread
// only. The file is written at its name as the recording goes, in fragments
// of about a second, so that however the run ends it keeps all but the last
// of them; Stop finishes it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "av/Image.h"
#include "av/VideoWriter.h"
#include "runtime/Clock.h"

namespace mimlow::desktop {

class Recording {
 public:
  // How often KeepUp wants to be called.
  static constexpr std::chrono::milliseconds kKeepUpEvery{100};

  // Starts with `shown`, the picture on the screen at `now`; false, with the
  // reason, when the file cannot be made.
  bool Start(const std::filesystem::path& path, const osp::av::Image& shown, osp::runtime::Time now,
             std::string& error);
  // These three return false once writing has failed, for good: the file
  // then holds what was written before the failure, and Stop says why.
  bool Frame(const osp::av::Image& frame, osp::runtime::Time now);
  // Samples the speaker played, handed to the device at `now`, which heard
  // the last of them `held` samples later: where the pictures, which wait
  // for the sound, put them. Where nothing played the track is silent, so it
  // keeps step with the pictures.
  bool Sound(std::span<const std::int16_t> samples, osp::runtime::Time now, std::size_t held);
  // Carries both tracks on to `now` while the screen shows the same picture
  // and the speaker is silent, so that the file's fragments keep coming.
  bool KeepUp(osp::runtime::Time now);
  bool Stop(osp::runtime::Time now, std::string& error);

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::chrono::milliseconds Since(osp::runtime::Time now) const;
  std::int64_t SampleAt(osp::runtime::Time now) const;
  void Silence(std::int64_t until);
  void WriteShown(std::chrono::milliseconds at);

  osp::av::VideoWriter writer_;
  std::filesystem::path path_;
  osp::runtime::Time start_{};
  std::int64_t soundWritten_ = 0;
  // The picture shown last, from pendingAt_ on; written once a later one
  // comes (the last of one millisecond is what was shown), or KeepUp.
  osp::av::Image pending_;
  std::chrono::milliseconds pendingAt_{0};
  bool pendingWritten_ = false;
  std::chrono::milliseconds lastFrameAt_{-1};
  std::string error_;  // the first write error; later writes are skipped
};

}  // namespace mimlow::desktop
