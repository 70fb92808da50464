// A playback stream for when there is no speaker: it takes samples at the
// output's rate and plays them into nothing, so that the devices feeding it
// keep their timing and a replay still ends.
#pragma once

#include <cstddef>

#include "runtime/EventLoop.h"
#include "runtime/Host.h"

namespace osp::media {

class SilentOutput final : public runtime::PlaybackStream {
 public:
  static constexpr std::chrono::milliseconds kTick{10};

  SilentOutput(runtime::EventLoop& loop, runtime::PlaybackConsumer& consumer);
  ~SilentOutput() override;

  void Write(std::span<const std::int16_t> samples) override { queued_ += samples.size(); }
  std::size_t Queued() const override { return queued_; }

 private:
  void Tick();

  runtime::EventLoop& loop_;
  runtime::PlaybackConsumer& consumer_;
  std::size_t queued_ = 0;
  runtime::Time last_;
  runtime::EventLoop::TimerId timer_;
};

}  // namespace osp::media
