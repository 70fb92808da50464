// One playback stream: a queue of its own in the shared speaker output.
#pragma once

#include <memory>

#include "SpeakerOutput.h"

namespace mimlow::desktop {

class SdlPlaybackStream final : public osp::runtime::PlaybackStream {
 public:
  SdlPlaybackStream(std::shared_ptr<SpeakerOutput> output, osp::runtime::PlaybackConsumer& consumer);
  ~SdlPlaybackStream() override;

  void Write(std::span<const std::int16_t> samples) override;
  std::size_t Queued() const override;

 private:
  std::shared_ptr<SpeakerOutput> output_;
  std::shared_ptr<SpeakerOutput::Link> link_;
  int channel_;
};

}  // namespace mimlow::desktop
