// A clip's sound track as a speaker source: decoded samples queued on a
// timeline, so that each one is heard when its picture is shown.
//
// The samples follow one another on the output from where it stands when the
// sound starts (after silence, if their time has not come), so an output
// that takes samples in bursts or holds them a while (a sound server) loses
// none of them. The output's own account of what it has played then tells
// when the first one was heard: if later than its time, the player moves
// its pictures to the sound. Gaps between blocks are filled with silence;
// samples are dropped only while no output takes the sound. Event thread
// only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>

#include "media/Speaker.h"
#include "runtime/Clock.h"

namespace osp::media {

class ClipSound final : public SpeakerSource {
 public:
  // How far off its time a sample may be heard before it is dropped or
  // silence is put before it.
  static constexpr std::chrono::milliseconds kTolerance{20};

  struct Output {
    // When the sample at this place on the speaker's output (one written,
    // or the next to be) will be heard, as the speaker reckons it.
    std::function<runtime::Time(std::uint64_t place)> heardAt;
    // Samples handed to the speaker's output so far.
    std::function<std::uint64_t()> written;
  };
  // Once per start of the sound, as its first sample is given to the
  // speaker, `placed` is told the time that sample belongs at and when the
  // speaker reckons it will be heard; it may Shift() the sound then.
  // `started` is told that time again once the sample has been played, with
  // how long ago it was heard: the output reports a whole take played at
  // once, and the samples after it in that take took their time to play.
  ClipSound(Output output, std::function<void(runtime::Time due, runtime::Time heard)> placed,
            std::function<void(runtime::Time due, runtime::Duration ago)> started)
      : output_(std::move(output)), placed_(std::move(placed)), started_(std::move(started)) {}

  // Samples whose first one belongs at `due`.
  void Append(runtime::Time due, std::span<const std::int16_t> samples);
  // Everything queued moves later by `delay`; the sound starts afresh
  // (after a pause).
  void Delay(runtime::Duration delay);
  // The sound's timeline moves later by `delay`, queued samples and those
  // already handed over alike (the output started late).
  void Shift(runtime::Duration delay);
  // Drops what belongs before `t`, unless the output is taking the sound:
  // then the output decides what is late.
  void DropBefore(runtime::Time t);
  void Clear();
  // Whether more samples will follow those queued.
  void SetComplete(bool complete) { complete_ = complete; }
  // The time just after the last sample queued.
  runtime::Time QueuedUntil() const;
  // How far after its time the speaker now reckons the first sample will
  // be heard; unset unless it was given to the output and not yet played.
  std::optional<runtime::Duration> FirstLate() const;

  // SpeakerSource
  std::size_t Available() const override { return samples_.size(); }
  bool Waiting() const override { return !complete_; }
  void MixInto(std::span<std::int32_t> out) override;
  void OnPlayed(std::uint64_t played) override;
  void OnOutputLost() override { Restart(); }
  void OnOutputChanged() override { Restart(); }

 private:
  void Drop(runtime::Time t);
  void Restart();

  Output output_;
  std::function<void(runtime::Time, runtime::Time)> placed_;
  std::function<void(runtime::Time, runtime::Duration)> started_;
  std::deque<std::int16_t> samples_;
  runtime::Time start_{0};  // when samples_.front() belongs
  bool complete_ = false;
  // When the next sample handed to the speaker will be heard, on the
  // sound's timeline; unset until the sound starts on an output.
  std::optional<runtime::Time> cursor_;
  // The first sample's place on the output and its time, until it is played.
  std::optional<std::uint64_t> firstAt_;
  runtime::Time firstDue_{0};
  bool firstHeard_ = false;
};

}  // namespace osp::media
