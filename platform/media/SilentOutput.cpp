/*
 * A timer that re-arms itself drains a count of queued samples at the speaker's rate and reports
 * each amount to the consumer, even when it is zero.
 */
#include "media/SilentOutput.h"

#include <algorithm>

namespace osp::media {

SilentOutput::SilentOutput(runtime::EventLoop& loop, runtime::PlaybackConsumer& consumer)
    : loop_(loop), consumer_(consumer), last_(loop.Now()), timer_(loop.PostAfter(kTick, [this] { Tick(); })) {}

SilentOutput::~SilentOutput() { loop_.Cancel(timer_); }

void SilentOutput::Tick() {
  const runtime::Time now = loop_.Now();
  const auto due = static_cast<std::size_t>((now - last_).count() * runtime::kSpeakerRate / 1'000'000'000);
  // Moves on by the span of the whole samples only, so a fraction carries over: at 48000 Hz, 10.01
  // ms gives 480 samples and last_ advances by 10 ms.
  last_ += runtime::Duration(static_cast<std::int64_t>(due) * 1'000'000'000 / runtime::kSpeakerRate);
  const std::size_t taken = std::min(due, queued_);
  queued_ -= taken;
  timer_ = loop_.PostAfter(kTick, [this] { Tick(); });
  consumer_.OnPlayed(taken);  // last: the consumer may close this stream
}

}  // namespace osp::media
