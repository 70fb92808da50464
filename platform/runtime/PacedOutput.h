// A playback stream that takes samples as an ideal device would: on the
// loop's clock, every tick what is due at 48000 Hz since the stream opened.
// What it plays, with silence where it ran dry, goes to `heard` when one is
// given; without one it plays into nothing, so that a speaker that has no
// device still keeps its pace. It can be told to go away at a given time, as
// an unplugged device does.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/EventLoop.h"
#include "runtime/Host.h"

namespace osp::runtime {

class PacedOutput final : public PlaybackStream {
 public:
  static constexpr std::chrono::milliseconds kTick{10};
  // Samples played, the first of them at sample `first` of the clock's time.
  using Heard = std::function<void(std::int64_t first, std::span<const std::int16_t> played)>;

  PacedOutput(EventLoop& loop, PlaybackConsumer& consumer, Heard heard = {}, std::optional<Time> loseAt = {});
  ~PacedOutput() override;
  PacedOutput(const PacedOutput&) = delete;
  PacedOutput& operator=(const PacedOutput&) = delete;

  void Write(std::span<const std::int16_t> samples) override;
  std::size_t Queued() const override { return queue_.size(); }
  void ReportWhenPlayed(std::size_t more) override;
  std::size_t Drop() override;

 private:
  // Plays what is due until sample `now` of the clock; how many were ours.
  std::size_t Hear(std::int64_t now);
  void Tick();
  void Lose();

  EventLoop& loop_;
  PlaybackConsumer& consumer_;
  Heard heard_;
  std::deque<std::int16_t> queue_;
  std::vector<std::int16_t> played_;
  std::int64_t next_;
  EventLoop::TimerId timer_;
  std::optional<EventLoop::TimerId> loss_;
  std::optional<EventLoop::TimerId> report_;
};

}  // namespace osp::runtime
