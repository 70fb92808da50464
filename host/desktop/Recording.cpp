#include "Recording.h"

#include <algorithm>
#include <vector>

#include "runtime/Host.h"
#include "runtime/SampleTime.h"

namespace mimlow::desktop {

using osp::runtime::Time;
using std::chrono::milliseconds;

bool Recording::Start(const std::filesystem::path& path, const osp::av::Image& shown, Time now, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) {
    error = "cannot make the folder " + path.parent_path().string() + ": " + ec.message();
    return false;
  }
  osp::av::VideoWriterOptions options;
  options.withAudio = true;
  options.quickSound = true;
  // Encoding on the event thread would hold up the window's pictures.
  options.inBackground = true;
  options.live = true;
  if (!writer_.Open(path, osp::runtime::kScreenWidth, osp::runtime::kScreenHeight, options, error)) return false;
  path_ = path;
  start_ = now;
  pending_ = shown;
  pendingAt_ = milliseconds(0);
  return true;
}

milliseconds Recording::Since(Time now) const { return std::chrono::duration_cast<milliseconds>(now - start_); }

std::int64_t Recording::SampleAt(Time now) const {
  return std::max<std::int64_t>(0, osp::runtime::SamplesIn(now - start_, osp::av::VideoWriter::kAudioRate));
}

void Recording::WriteShown(milliseconds at) {
  if (!error_.empty() || pending_.IsEmpty()) return;
  writer_.WriteFrame(pending_, at, error_);
  lastFrameAt_ = at;
  pendingWritten_ = true;
}

bool Recording::Frame(const osp::av::Image& frame, Time now) {
  auto at = Since(now);
  // Frames of the same millisecond count as one: the last is what was shown.
  if (!pendingWritten_ && at != pendingAt_) WriteShown(pendingAt_);
  // One written already in this millisecond is followed a millisecond on.
  at = std::max(at, lastFrameAt_ + milliseconds(1));
  pending_ = frame;
  pendingAt_ = at;
  pendingWritten_ = false;
  return error_.empty();
}

void Recording::Silence(std::int64_t until) {
  static const std::vector<std::int16_t> quiet(4800, 0);
  while (soundWritten_ < until && error_.empty()) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(until - soundWritten_, 4800));
    writer_.WriteAudio(std::span(quiet).first(n), error_);
    soundWritten_ += static_cast<std::int64_t>(n);
  }
}

bool Recording::Sound(std::span<const std::int16_t> samples, Time now, std::size_t held) {
  Silence(SampleAt(now) + static_cast<std::int64_t>(held) - static_cast<std::int64_t>(samples.size()));
  if (error_.empty()) {
    writer_.WriteAudio(samples, error_);
    soundWritten_ += static_cast<std::int64_t>(samples.size());
  }
  return error_.empty();
}

bool Recording::KeepUp(Time now) {
  const auto at = Since(now);
  if (!pendingWritten_ && at > pendingAt_) {
    WriteShown(pendingAt_);
  } else if (pendingWritten_ && at - lastFrameAt_ >= kKeepUpEvery) {
    WriteShown(at);  // the same picture again
  }
  // Sound the speaker plays from now on is heard from now on: it goes after this.
  Silence(SampleAt(now));
  return error_.empty();
}

bool Recording::Stop(Time now, std::string& error) {
  // Sound the device took ahead of time is kept; the pictures last as long.
  const auto end = std::max(Since(now), milliseconds(soundWritten_ * 1000 / osp::av::VideoWriter::kAudioRate));
  if (!pendingWritten_ && pendingAt_ < end) WriteShown(pendingAt_);
  // The last picture lasts until the end, so the video is as long as the
  // sound. The writer gives the final frame the length of the gap before it,
  // so the picture is written again a millisecond before the end too.
  for (const auto at : {end - milliseconds(1), end}) {
    if (at > lastFrameAt_) WriteShown(at);
  }
  Silence(SampleAt(start_ + end));
  if (!error_.empty()) {
    error = error_;
    return false;
  }
  return writer_.Close(error);
}

}  // namespace mimlow::desktop
