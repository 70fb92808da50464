// The speaker and microphone streams of the page. Each open stream has a
// number of its own, which the page's reports carry.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "runtime/Host.h"

namespace mimlow::web {

class WebHost;

class WebPlaybackStream final : public osp::runtime::PlaybackStream {
 public:
  WebPlaybackStream(WebHost& host, osp::runtime::PlaybackConsumer& consumer, int id);
  ~WebPlaybackStream() override;

  void Write(std::span<const std::int16_t> samples) override;
  std::size_t Queued() const override { return queued_; }

  int Id() const { return id_; }
  void Played(std::size_t samples);

 private:
  WebHost& host_;
  osp::runtime::PlaybackConsumer& consumer_;
  int id_;
  std::size_t queued_ = 0;
};

class WebCaptureStream final : public osp::runtime::CaptureStream {
 public:
  WebCaptureStream(WebHost& host, osp::runtime::CaptureConsumer& consumer, int id);
  ~WebCaptureStream() override;

  int Id() const { return id_; }
  void Captured(std::span<const std::uint8_t> samples) { consumer_.OnCaptured(samples); }
  void Lost(const std::string& reason) { consumer_.OnCaptureLost(reason); }

 private:
  WebHost& host_;
  osp::runtime::CaptureConsumer& consumer_;
  int id_;
};

}  // namespace mimlow::web
