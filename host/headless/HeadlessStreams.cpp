/*
 * Feeds a capture consumer on the virtual clock: each tick reads the microphone's samples since
 * the last one, adds the echo and hands over the block, until the loss timer or the destructor
 * stops the ticking.
 */
#include "HeadlessStreams.h"

#include "runtime/SampleTime.h"

namespace mimlow::headless {

HeadlessCaptureStream::HeadlessCaptureStream(osp::runtime::EventLoop& loop, const Microphone& microphone,
                                             EchoPath* echo, osp::runtime::CaptureConsumer& consumer,
                                             std::optional<osp::runtime::Time> loseAt)
    : loop_(loop), microphone_(microphone), echo_(echo), consumer_(consumer),
      next_(osp::runtime::SamplesIn(loop.Now(), osp::runtime::kCaptureRate)),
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

// Blocks join without gap or overlap because next_ becomes the old `now`: 100 ms at 32000 Hz gives
// 3200 samples. The next tick is set before the consumer runs, so closing the stream there cancels
// it.
void HeadlessCaptureStream::Tick() {
  const std::int64_t now = osp::runtime::SamplesIn(loop_.Now(), osp::runtime::kCaptureRate);
  std::vector<std::uint8_t> heard;
  microphone_.Read(next_, now, heard);
  if (echo_) echo_->AddTo(next_, heard);
  next_ = now;
  timer_ = loop_.PostAfter(kTick, [this] { Tick(); });
  consumer_.OnCaptured(heard, osp::runtime::Time{0});  // last: the consumer may close this stream
}

}  // namespace mimlow::headless
