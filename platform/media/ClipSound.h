// A clip's sound track as a speaker source: decoded samples queued on a
// timeline, so that each one is heard when its picture is shown. Samples
// that would be heard late are dropped and gaps are filled with silence,
// so the sound stays in step with the pictures whatever the output does.
// Event thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <span>

#include "media/Speaker.h"
#include "runtime/Clock.h"

namespace osp::media {

class ClipSound final : public SpeakerSource {
 public:
  // How far off its time a sample may be heard before it is dropped or
  // silence is put before it.
  static constexpr std::chrono::milliseconds kTolerance{20};

  // `heardAt` tells when the next sample handed to the speaker will be heard.
  explicit ClipSound(std::function<runtime::Time()> heardAt) : heardAt_(std::move(heardAt)) {}

  // Samples whose first one belongs at `due`.
  void Append(runtime::Time due, std::span<const std::int16_t> samples);
  // Everything queued moves later by `delay` (after a pause).
  void Delay(runtime::Duration delay) { start_ += delay; }
  // Drops what belongs before `t`: nobody took it in time.
  void DropBefore(runtime::Time t);
  void Clear() { samples_.clear(); }
  // Whether more samples will follow those queued.
  void SetComplete(bool complete) { complete_ = complete; }
  // The time just after the last sample queued.
  runtime::Time QueuedUntil() const;

  // SpeakerSource
  std::size_t Available() const override { return samples_.size(); }
  bool Waiting() const override { return !complete_; }
  void MixInto(std::span<std::int32_t> out) override;

 private:
  std::function<runtime::Time()> heardAt_;
  std::deque<std::int16_t> samples_;
  runtime::Time start_{0};  // when samples_.front() belongs
  bool complete_ = false;
};

// The number of speaker samples that span `d`, and back.
std::int64_t SamplesIn(runtime::Duration d);
runtime::Duration DurationOf(std::int64_t samples);

}  // namespace osp::media
