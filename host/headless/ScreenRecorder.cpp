#include "ScreenRecorder.h"

#include "runtime/Host.h"

namespace mimlow::headless {

bool ScreenRecorder::Open(const std::filesystem::path& path, bool withSound, std::string& error) {
  osp::av::VideoWriterOptions options;
  options.withAudio = withSound;
  // The speaker track costs more than the pictures with the default coder.
  options.quickSound = true;
  // The run goes on while the file is encoded.
  options.inBackground = true;
  open_ = writer_.Open(path, osp::runtime::kScreenWidth, osp::runtime::kScreenHeight, options, error);
  return open_;
}

void ScreenRecorder::WriteSound(std::span<const std::int16_t> samples) {
  if (open_ && error_.empty()) writer_.WriteAudio(samples, error_);
}

bool ScreenRecorder::Flush(std::string& error) {
  if (!pending_) return true;
  // The picture is composed here, on the loop's thread, and stays as it is:
  // the writer's thread reads it without a copy.
  const osp::av::Image& pixels = pending_->Pixels();
  const bool ok = writer_.WriteFrame(std::shared_ptr<const osp::av::Image>(pending_, &pixels), pendingAt_, error);
  pending_.reset();
  return ok;
}

void ScreenRecorder::Present(std::shared_ptr<const osp::runtime::ScreenPicture> frame, osp::runtime::Time at) {
  if (!open_) return;
  // Truncated, so frames at 5.2 ms and 5.9 ms share millisecond 5 and the second replaces the
  // first.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at);
  if (pending_ && ms != pendingAt_ && error_.empty()) Flush(error_);
  pending_ = std::move(frame);
  pendingAt_ = ms;
}

bool ScreenRecorder::Close(std::string& error) {
  if (!open_) return true;
  open_ = false;
  // The last frame has no successor to push it out, so it is written here.
  if (error_.empty()) Flush(error_);
  if (!error_.empty()) {
    error = error_;
    return false;
  }
  return writer_.Close(error);
}

}  // namespace mimlow::headless
