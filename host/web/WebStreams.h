// The speaker and microphone streams of the page. Each open stream has a
// number of its own, which the page's reports carry.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "runtime/GuardedPoster.h"
#include "runtime/Host.h"

namespace mimlow::web {

class WebHost;

class WebPlaybackStream final : public osp::runtime::PlaybackStream {
 public:
  WebPlaybackStream(WebHost& host, osp::runtime::PlaybackConsumer& consumer, int id);
  ~WebPlaybackStream() override;

  void Write(std::span<const std::int16_t> samples) override;
  std::size_t Queued() const override { return queued_; }
  // The engine's output holds what its latency spans once the worklet has
  // rendered it; of that, what is not ours yet is silence.
  std::size_t TakenAhead() const override { return latency_; }
  std::size_t SilenceAhead() const override { return latency_ - std::min(latency_, unheard_); }

  int Id() const { return id_; }
  // The worklet rendered `samples`, to be heard after `latency` more. They
  // are reported played then, by a timer of the loop's own: a page's
  // timer waits behind whatever else a busy page does.
  void Rendered(std::size_t samples, std::size_t latency);

 private:
  void Heard(std::size_t samples);

  WebHost& host_;
  osp::runtime::PlaybackConsumer& consumer_;
  int id_;
  std::size_t queued_ = 0;
  std::size_t unheard_ = 0;  // rendered, not yet heard
  std::size_t latency_;
  osp::runtime::GuardedPoster heard_;  // the stream's timers, dropped with it
};

class WebCaptureStream final : public osp::runtime::CaptureStream {
 public:
  WebCaptureStream(WebHost& host, osp::runtime::CaptureConsumer& consumer, int id);
  ~WebCaptureStream() override;

  int Id() const { return id_; }
  void Captured(std::span<const std::uint8_t> samples, osp::runtime::Time ago) { consumer_.OnCaptured(samples, ago); }
  void Lost(const std::string& reason) { consumer_.OnCaptureLost(reason); }

 private:
  WebHost& host_;
  osp::runtime::CaptureConsumer& consumer_;
  int id_;
};

}  // namespace mimlow::web
