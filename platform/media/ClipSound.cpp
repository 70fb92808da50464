#include "media/ClipSound.h"

#include <algorithm>

namespace osp::media {

runtime::Time ClipSound::QueuedUntil() const {
  return start_ + DurationOf(static_cast<std::int64_t>(samples_.size()));
}

void ClipSound::Append(runtime::Time due, std::span<const std::int16_t> samples) {
  if (samples_.empty()) start_ = due;
  const runtime::Time end = QueuedUntil();
  if (due > end + kTolerance) {
    samples_.insert(samples_.end(), static_cast<std::size_t>(SamplesIn(due - end)), 0);
  } else if (due < end - kTolerance) {
    // Overlaps what is queued: keep the part that comes after it.
    const auto overlap = static_cast<std::size_t>(SamplesIn(end - due));
    samples = samples.subspan(std::min(overlap, samples.size()));
  }
  samples_.insert(samples_.end(), samples.begin(), samples.end());
}

void ClipSound::Restart() {
  cursor_.reset();
  firstAt_.reset();
  firstHeard_ = false;
}

void ClipSound::Clear() {
  samples_.clear();
  Restart();
}

void ClipSound::Delay(runtime::Duration delay) {
  start_ += delay;
  Restart();
}

void ClipSound::Shift(runtime::Duration delay) {
  start_ += delay;
  if (cursor_) *cursor_ += delay;
  if (firstAt_) firstDue_ += delay;
}

std::optional<runtime::Duration> ClipSound::FirstLate() const {
  if (!firstAt_) return std::nullopt;
  return output_.heardAt(*firstAt_) - firstDue_;
}

void ClipSound::DropBefore(runtime::Time t) {
  if (!cursor_) Drop(t);
}

void ClipSound::Drop(runtime::Time t) {
  if (t <= start_) return;
  const auto late = std::min(static_cast<std::size_t>(SamplesIn(t - start_)), samples_.size());
  samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(late));
  start_ += DurationOf(static_cast<std::int64_t>(late));
}

void ClipSound::MixInto(std::span<std::int32_t> out) {
  // The sound starts where the output is; should that be after its time,
  // none of it is dropped: the pictures move to it once it is heard. From
  // then on the speaker's reckoning, which jumps with the output's bursts
  // and with how much the other sources gave, is not asked again.
  if (!cursor_) {
    const runtime::Time heardAt = output_.heardAt(output_.written());
    if (!firstAt_ && !firstHeard_ && placed_) placed_(start_, heardAt);
    cursor_ = std::min(heardAt, start_);
  }
  const runtime::Time heard = *cursor_;
  Drop(heard - kTolerance);
  std::size_t at = 0;
  if (start_ > heard + kTolerance) {
    // Not due yet: silence first, and our samples where they belong.
    at = std::min(out.size(), static_cast<std::size_t>(SamplesIn(start_ - heard)));
  }
  const std::size_t n = std::min(out.size() - at, samples_.size());
  if (n > 0 && !firstAt_ && !firstHeard_) {
    firstAt_ = output_.written() + at;
    firstDue_ = start_;
  }
  // Through an iterator: a deque's operator[] finds the sample's block anew each time.
  auto sample = samples_.begin();
  for (std::size_t i = 0; i < n; ++i, ++sample) out[at + i] += *sample;
  samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(n));
  start_ += DurationOf(static_cast<std::int64_t>(n));
  *cursor_ = heard + DurationOf(static_cast<std::int64_t>(out.size()));
}

void ClipSound::OnPlayed(std::uint64_t played) {
  if (!firstAt_ || played <= *firstAt_) return;
  const auto after = static_cast<std::int64_t>(played - *firstAt_ - 1);
  firstAt_.reset();
  firstHeard_ = true;
  if (started_) started_(firstDue_, DurationOf(after));
}

}  // namespace osp::media
