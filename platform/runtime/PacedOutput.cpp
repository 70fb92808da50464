#include "runtime/PacedOutput.h"

#include <algorithm>

#include "runtime/SampleTime.h"

namespace osp::runtime {

PacedOutput::PacedOutput(EventLoop& loop, PlaybackConsumer& consumer, Heard heard, std::optional<Time> loseAt)
    : loop_(loop), consumer_(consumer), heard_(std::move(heard)), next_(SamplesIn(loop.Now(), kSpeakerRate)),
      timer_(loop.PostAfter(kTick, [this] { Tick(); })) {
  if (loseAt) loss_ = loop.PostAt(*loseAt, [this] { Lose(); });
}

PacedOutput::~PacedOutput() {
  loop_.Cancel(timer_);
  if (loss_) loop_.Cancel(*loss_);
  if (report_) loop_.Cancel(*report_);
  // Closed between two ticks, the device has played up to now.
  if (heard_ && !queue_.empty()) Hear(SamplesIn(loop_.Now(), kSpeakerRate));
}

std::size_t PacedOutput::Hear(std::int64_t now) {
  const auto due = static_cast<std::size_t>(now - next_);
  const std::size_t taken = std::min(due, queue_.size());
  if (heard_) {
    // An output that runs dry plays silence: that gap is heard too.
    played_.assign(due, 0);
    std::copy_n(queue_.begin(), taken, played_.begin());
    heard_(next_, played_);
  }
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(taken));
  next_ = now;
  return taken;
}

void PacedOutput::Write(std::span<const std::int16_t> samples) {
  queue_.insert(queue_.end(), samples.begin(), samples.end());
}

void PacedOutput::ReportWhenPlayed(std::size_t more) {
  if (report_) loop_.Cancel(*report_);
  // The moment the last of them has played, a nanosecond past its end so
  // that the count of samples due takes it in; between two ticks, which
  // keep their pace.
  const Time at = DurationOf(next_ + static_cast<std::int64_t>(more), kSpeakerRate) + Duration(1);
  report_ = loop_.PostAt(std::max(at, loop_.Now()), [this] {
    report_.reset();
    const std::size_t taken = Hear(SamplesIn(loop_.Now(), kSpeakerRate));
    consumer_.OnPlayed(taken);  // last: the consumer may close this stream
  });
}

std::size_t PacedOutput::Drop() {
  // What is due until now has played already; the next tick tells of it.
  const auto due = static_cast<std::size_t>(SamplesIn(loop_.Now(), kSpeakerRate) - next_);
  const std::size_t kept = std::min(due, queue_.size());
  const std::size_t dropped = queue_.size() - kept;
  queue_.resize(kept);
  return dropped;
}

void PacedOutput::Lose() {
  loop_.Cancel(timer_);
  if (report_) loop_.Cancel(*report_);
  report_.reset();
  loss_.reset();
  queue_.clear();
  consumer_.OnPlaybackLost("the playback device was disconnected");  // last: the consumer may close this stream
}

void PacedOutput::Tick() {
  const std::size_t taken = Hear(SamplesIn(loop_.Now(), kSpeakerRate));
  timer_ = loop_.PostAfter(kTick, [this] { Tick(); });
  consumer_.OnPlayed(taken);  // last: the consumer may close this stream
}

}  // namespace osp::runtime
