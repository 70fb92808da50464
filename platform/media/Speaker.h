// The speaker: mixes every sound source of the application (the playback
// device, the clips' sound tracks) into the host's one playback stream of
// signed 16-bit mono samples at 48000 Hz. It keeps a short lead of samples
// queued in the stream, topping it up as the output takes them, opens the
// stream when a source starts and closes it once the last source has gone
// and what was written has played out. Event thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "media/OutputClock.h"
#include "runtime/GuardedPoster.h"
#include "runtime/Host.h"
#include "runtime/SampleTime.h"

namespace osp::media {

class SpeakerSource {
 public:
  virtual ~SpeakerSource() = default;
  // Samples the source can give now.
  virtual std::size_t Available() const = 0;
  // True while more samples will follow: the speaker then waits for them
  // instead of playing silence in their place (so long as its lead lasts).
  virtual bool Waiting() const = 0;
  // Adds the next out.size() samples (never more than Available()) into `out`.
  virtual void MixInto(std::span<std::int32_t> out) = 0;
  // The output has played `played` samples in all (Speaker::Played()).
  virtual void OnPlayed(std::uint64_t played) { (void)played; }
  // The output went away; what the source gave it will not be heard.
  virtual void OnOutputLost() {}
  // Later samples go to another output (one plugged in): where they are
  // heard starts afresh.
  virtual void OnOutputChanged() {}
};

class Speaker final : public runtime::PlaybackConsumer {
 public:
  // How far ahead of the output the speaker writes. It is also how late a
  // sound that joins a playing one starts, and how long one that is removed
  // goes on (not one that is cut, when it played alone). On the real clock
  // it covers what the device holds (a sound server's few tens of
  // milliseconds) and an event thread held up for a few frames; a build
  // instrumented for ThreadSanitizer runs several times slower (stalls of
  // 200 ms while video frames are shown) and keeps more, as does the
  // browser, whose engine on a busy machine was seen to hold its audio
  // thread up for a quarter of a second and then render all it missed at
  // once, faster than the speaker is refilled.
  static constexpr std::size_t kVirtualLead = runtime::kSpeakerRate / 10;
#if defined(__SANITIZE_THREAD__) || defined(__EMSCRIPTEN__)
  static constexpr std::size_t kRealTimeLead = runtime::kSpeakerRate / 2;
#else
  static constexpr std::size_t kRealTimeLead = runtime::kSpeakerRate / 4;
#endif
  // What the real clock's loop may take to answer a played chunk. A
  // chunk's end comes that much before it is heard (the last one too, which
  // the platform cannot tell from the others), so it is kept short: an event
  // thread held up longer than this is heard as a gap. In the browser what
  // the output played reaches the loop by way of the page's thread, which a
  // busy page holds up, so there (and under ThreadSanitizer) it is longer.
#if defined(__SANITIZE_THREAD__) || defined(__EMSCRIPTEN__)
  static constexpr std::size_t kRealTimeAnswer = runtime::kSpeakerRate / 10;
#else
  static constexpr std::size_t kRealTimeAnswer = runtime::kSpeakerRate / 25;
#endif

  Speaker(runtime::Host& host, runtime::EventLoop& loop);
  ~Speaker() override;
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // A source begins or stops contributing. Removing one mid-play keeps what
  // was already written to the stream.
  void Add(SpeakerSource& source);
  void Remove(SpeakerSource& source);
  // The source stops short: when no other one plays, what it wrote and the
  // output has not taken yet is dropped, so that it is not heard and a sound
  // that follows starts at once.
  void Cut(SpeakerSource& source);
  // A source has new samples.
  void Refill();

  bool IsOpen() const { return stream_ != nullptr; }
  // Samples written to the stream so far, and taken by the output.
  std::uint64_t Written() const { return written_; }
  std::uint64_t Played() const { return played_; }
  // When the sample at `place` on the output (written, or the next to be)
  // is heard: after the samples written before it and not yet played, and
  // the silence the output plays before them.
  runtime::Time HeardAt(std::uint64_t place) const;

  // Runs `done` as a later loop task once the output has played every
  // sample before stream position `end`, but for a margin that the output
  // still holds: as much as it takes at once (and, on the real clock, a
  // little more), so that a source that answers with more samples is in
  // time for the output's next take.
  void WhenPlayed(std::uint64_t end, std::function<void()> done);

  // The spans of time in which the speaker is heard, the room's tail
  // included.
  const std::deque<OutputClock::Span>& Audible() const { return clock_.Audible(); }

  // Hidden, nothing sounds: what was written and not yet heard is dropped
  // with the stream. A source still playing goes on in a new one.
  void Hush();

  // A playback device appeared: while the speaker plays into nothing, it
  // moves to the host's output.
  void OnDeviceAdded();

  // runtime::PlaybackConsumer
  void OnPlayed(std::size_t samples) override;
  void OnPlaybackLost(const std::string& reason) override;

 private:
  // Opens the host stream, or an output into nothing when there is none.
  void Open();
  void CloseIfDone();
  void RunPlayedWatches();
  // What was written and never played counts as played, as of `now`, so
  // that what waits on it does not wait for ever.
  void CountWrittenAsPlayed(runtime::Time now);
  void TellOutputChanged();

  runtime::Host& host_;
  runtime::EventLoop& loop_;
  const std::size_t lead_;
  std::unique_ptr<runtime::PlaybackStream> stream_;
  std::vector<SpeakerSource*> sources_;
  std::vector<std::int32_t> mix_;
  std::vector<std::int16_t> block_;
  std::uint64_t written_ = 0;
  std::uint64_t played_ = 0;
  std::size_t largestTake_ = 0;
  struct PlayedWatch {
    std::uint64_t end;
    std::function<void()> done;
  };
  std::vector<PlayedWatch> playedWatches_;  // in the order of their ends
  OutputClock clock_;
  bool openFailed_ = false;
  runtime::GuardedPoster later_;
};

// The number of speaker samples that span `d`, and back.
inline std::int64_t SamplesIn(runtime::Duration d) { return runtime::SamplesIn(d, runtime::kSpeakerRate); }
inline runtime::Duration DurationOf(std::int64_t samples) {
  return runtime::DurationOf(samples, runtime::kSpeakerRate);
}

}  // namespace osp::media
