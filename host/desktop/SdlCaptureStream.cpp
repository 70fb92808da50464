#include "SdlCaptureStream.h"

#include <vector>

#include "DeviceRemoval.h"

namespace mimlow::desktop {

using osp::runtime::CaptureConsumer;

namespace {
// 64 ms at 32000 Hz: the application looks at whole seconds, so a longer
// period costs nothing in reaction; measured, it cuts the CPU of a listening
// window from about 10 ms to 2-4 ms a second against 16 ms periods.
constexpr Uint16 kCaptureFrames = 2048;
}  // namespace

std::unique_ptr<SdlCaptureStream> SdlCaptureStream::Open(std::shared_ptr<LoopPoster> poster,
                                                         CaptureConsumer& consumer,
                                                         const std::optional<std::string>& device,
                                                         std::string& error) {
  auto stream = std::unique_ptr<SdlCaptureStream>(new SdlCaptureStream(std::move(poster), consumer));
  if (!stream->audio_.Ok()) {
    error = stream->audio_.Error();
    return nullptr;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = osp::runtime::kCaptureRate;
  wanted.format = AUDIO_U8;
  wanted.channels = 1;
  wanted.samples = kCaptureFrames;
  wanted.callback = &SdlCaptureStream::Callback;
  wanted.userdata = stream.get();
  SDL_AudioSpec have{};
  stream->device_ = OpenAudioDevice(Direction::Capture, device, wanted, have, error);
  if (stream->device_ == 0) return nullptr;
  DeviceRemoval::Watch(stream->device_, Direction::Capture, [link = stream->link_] {
    if (link->consumer) link->consumer->OnCaptureLost("the microphone was disconnected");
  });
  SDL_PauseAudioDevice(stream->device_, 0);
  return stream;
}

SdlCaptureStream::SdlCaptureStream(std::shared_ptr<LoopPoster> poster, CaptureConsumer& consumer)
    : poster_(std::move(poster)), link_(std::make_shared<ConsumerLink<CaptureConsumer>>()) {
  link_->consumer = &consumer;
}

SdlCaptureStream::~SdlCaptureStream() {
  // Closing waits for a running callback, so none posts after this.
  if (device_ != 0) {
    DeviceRemoval::Forget(device_);
    SDL_CloseAudioDevice(device_);
  }
  link_->consumer = nullptr;
}

void SdlCaptureStream::Callback(void* self, Uint8* samples, int length) {
  auto* stream = static_cast<SdlCaptureStream*>(self);
  stream->poster_->Post([link = stream->link_, heard = std::vector<std::uint8_t>(samples, samples + length)] {
    if (link->consumer) link->consumer->OnCaptured(heard);
  });
}

}  // namespace mimlow::desktop
