#include "HeadlessStreams.h"

#include <algorithm>

namespace mimlow::headless {

HeadlessCaptureStream::HeadlessCaptureStream(osp::runtime::EventLoop& loop, const Microphone& microphone,
                                             EchoPath* echo, osp::runtime::CaptureConsumer& consumer,
                                             std::optional<osp::runtime::Time> loseAt)
    : loop_(loop), microphone_(microphone), echo_(echo), consumer_(consumer), next_(Microphone::SampleAt(loop.Now())),
      timer_(loop.PostAfter(kTick, [this] { Tick(); })) {
  if (loseAt) loss_ = loop.PostAt(*loseAt, [this] { Lose(); });
}

HeadlessCaptureStream::~HeadlessCaptureStream() {
  loop_.Cancel(timer_);
  if (loss_) loop_.Cancel(*loss_);
}

void HeadlessCaptureStream::Lose() {
  loop_.Cancel(timer_);
  loss_.reset();
  consumer_.OnCaptureLost("the capture device was disconnected");  // last: the consumer may close this stream
}

void HeadlessCaptureStream::Tick() {
  const std::int64_t now = Microphone::SampleAt(loop_.Now());
  std::vector<std::uint8_t> heard;
  microphone_.Read(next_, now, heard);
  if (echo_) echo_->AddTo(next_, heard);
  next_ = now;
  timer_ = loop_.PostAfter(kTick, [this] { Tick(); });
  consumer_.OnCaptured(heard);  // last: the consumer may close this stream
}

HeadlessPlaybackStream::HeadlessPlaybackStream(osp::runtime::EventLoop& loop, SpeakerRecording& recording,
                                               EchoPath* echo, osp::runtime::PlaybackConsumer& consumer,
                                               std::optional<osp::runtime::Time> loseAt)
    : loop_(loop), recording_(recording), echo_(echo), consumer_(consumer), next_(SpeakerRecording::SampleAt(loop.Now())),
      timer_(loop.PostAfter(kTick, [this] { Tick(); })) {
  if (loseAt) loss_ = loop.PostAt(*loseAt, [this] { Lose(); });
}

HeadlessPlaybackStream::~HeadlessPlaybackStream() {
  loop_.Cancel(timer_);
  if (loss_) loop_.Cancel(*loss_);
}

void HeadlessPlaybackStream::Lose() {
  loop_.Cancel(timer_);
  loss_.reset();
  queue_.clear();
  consumer_.OnPlaybackLost("the playback device was disconnected");  // last: the consumer may close this stream
}

void HeadlessPlaybackStream::Write(std::span<const std::int16_t> samples) {
  queue_.insert(queue_.end(), samples.begin(), samples.end());
}

void HeadlessPlaybackStream::Tick() {
  const std::int64_t now = SpeakerRecording::SampleAt(loop_.Now());
  const auto due = static_cast<std::size_t>(now - next_);
  // An output that runs dry plays silence: that gap is audible, and recorded.
  std::vector<std::int16_t> played(due, 0);
  const std::size_t taken = std::min(due, queue_.size());
  std::copy_n(queue_.begin(), taken, played.begin());
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(taken));
  recording_.Play(next_, played);
  if (echo_) echo_->Played(next_, played);
  next_ = now;
  timer_ = loop_.PostAfter(kTick, [this] { Tick(); });
  consumer_.OnPlayed(taken);  // last: the consumer may close this stream
}

}  // namespace mimlow::headless
