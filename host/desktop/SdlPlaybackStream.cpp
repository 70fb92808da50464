#include "SdlPlaybackStream.h"

namespace mimlow::desktop {

SdlPlaybackStream::SdlPlaybackStream(std::shared_ptr<SpeakerOutput> output, osp::runtime::PlaybackConsumer& consumer)
    : output_(std::move(output)), link_(std::make_shared<SpeakerOutput::Link>()) {
  link_->consumer = &consumer;
  channel_ = output_->Add(link_);
}

SdlPlaybackStream::~SdlPlaybackStream() {
  output_->Remove(channel_);
  link_->consumer = nullptr;
}

void SdlPlaybackStream::Write(std::span<const std::int16_t> samples) { output_->Write(channel_, samples); }

std::size_t SdlPlaybackStream::Queued() const { return output_->Queued(channel_); }

}  // namespace mimlow::desktop
