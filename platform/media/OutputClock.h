// When the listener hears each sample of the speaker's output. The output
// reports how many samples it has played (heard, as far as its host can
// know) and how much silence it still plays before a sample written now;
// from those, a sample's place on the stream has one time at which it is
// heard. The microphone's gate and a clip's pictures read it, and the spans
// of time in which the speaker is heard are kept here for the gate. Event
// thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

#include "runtime/Clock.h"

namespace osp::media {

class OutputClock {
 public:
  // Heard after the last sample of a sound: the way back through the room
  // and what the microphone's device still holds of it.
  static constexpr std::chrono::milliseconds kAudibleTail{250};

  struct Span {
    runtime::Time from;
    runtime::Time until;
  };

  // A virtual output reports the instant it has played, and plays on from
  // there; a real one's reports come late from its own thread, and the
  // silence it holds is reckoned as of now, so what it has not played is
  // heard from now on.
  explicit OutputClock(bool realTime) : realTime_(realTime) {}

  // The output has played `played` samples in all, as of `now`.
  void Played(runtime::Time now, std::uint64_t played);
  // When the sample at stream position `place` is heard, with `silence`
  // samples of the output's own played before it.
  runtime::Time HeardAt(runtime::Time now, std::uint64_t place, std::size_t silence) const;

  // Samples [from, to) of the stream are sound of ours, with `silence`
  // before them: the speaker is heard from the first until the tail after
  // the last. Spans that ended long before `now` are forgotten.
  void Sounding(runtime::Time now, std::uint64_t from, std::uint64_t to, std::size_t silence);
  // The output stopped at `now`: nothing written before is heard after it,
  // but for the tail.
  void Silenced(runtime::Time now);
  const std::deque<Span>& Audible() const { return audible_; }

 private:
  const bool realTime_;
  runtime::Time playedAt_{0};
  std::uint64_t played_ = 0;
  std::deque<Span> audible_;
};

}  // namespace osp::media
