// The headless microphone and speaker streams, on the virtual clock: the
// microphone delivers what the timeline holds every tenth of a second; the
// speaker takes 48000 samples a second from what was written and puts them
// on the recording. Either can be told when its device goes away.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "EchoPath.h"
#include "Microphone.h"
#include "SpeakerRecording.h"
#include "runtime/EventLoop.h"
#include "runtime/Host.h"

namespace mimlow::headless {

class HeadlessCaptureStream final : public osp::runtime::CaptureStream {
 public:
  static constexpr std::chrono::milliseconds kTick{100};

  HeadlessCaptureStream(osp::runtime::EventLoop& loop, const Microphone& microphone, EchoPath* echo,
                        osp::runtime::CaptureConsumer& consumer, std::optional<osp::runtime::Time> loseAt = {});
  ~HeadlessCaptureStream() override;

 private:
  void Tick();
  void Lose();

  osp::runtime::EventLoop& loop_;
  const Microphone& microphone_;
  EchoPath* echo_;
  osp::runtime::CaptureConsumer& consumer_;
  std::int64_t next_;
  osp::runtime::EventLoop::TimerId timer_;
  std::optional<osp::runtime::EventLoop::TimerId> loss_;
};

class HeadlessPlaybackStream final : public osp::runtime::PlaybackStream {
 public:
  static constexpr std::chrono::milliseconds kTick{10};

  HeadlessPlaybackStream(osp::runtime::EventLoop& loop, SpeakerRecording& recording, EchoPath* echo,
                         osp::runtime::PlaybackConsumer& consumer, std::optional<osp::runtime::Time> loseAt = {});
  ~HeadlessPlaybackStream() override;

  void Write(std::span<const std::int16_t> samples) override;
  std::size_t Queued() const override { return queue_.size(); }

 private:
  void Tick();
  void Lose();

  osp::runtime::EventLoop& loop_;
  SpeakerRecording& recording_;
  EchoPath* echo_;
  osp::runtime::PlaybackConsumer& consumer_;
  std::deque<std::int16_t> queue_;
  std::int64_t next_;
  osp::runtime::EventLoop::TimerId timer_;
  std::optional<osp::runtime::EventLoop::TimerId> loss_;
};

}  // namespace mimlow::headless
