#include "media/OutputClock.h"

#include <algorithm>

#include "runtime/Host.h"
#include "runtime/SampleTime.h"

namespace osp::media {

namespace {
// Longer than any capture stream holds its samples before it hands them over.
constexpr std::chrono::seconds kKeepAudible{5};
}  // namespace

void OutputClock::Played(runtime::Time now, std::uint64_t played) {
  playedAt_ = now;
  played_ = played;
}

runtime::Time OutputClock::HeardAt(runtime::Time now, std::uint64_t place, std::size_t silence) const {
  // What was written and not yet played is heard one sample after another,
  // after the silence the output holds.
  const auto ahead = static_cast<std::int64_t>(place) - static_cast<std::int64_t>(played_) +
                     static_cast<std::int64_t>(silence);
  return (realTime_ ? now : playedAt_) + runtime::DurationOf(ahead, runtime::kSpeakerRate);
}

void OutputClock::Sounding(runtime::Time now, std::uint64_t from, std::uint64_t to, std::size_t silence) {
  const Span span{HeardAt(now, from, silence), HeardAt(now, to, silence) + kAudibleTail};
  if (!audible_.empty() && span.from <= audible_.back().until) {
    audible_.back().until = std::max(audible_.back().until, span.until);
  } else {
    audible_.push_back(span);
  }
  while (audible_.size() > 1 && audible_.front().until < now - kKeepAudible) audible_.pop_front();
}

void OutputClock::Silenced(runtime::Time now) {
  std::erase_if(audible_, [now](const Span& span) { return span.from >= now; });
  for (Span& span : audible_) span.until = std::min(span.until, now + kAudibleTail);
}

}  // namespace osp::media
