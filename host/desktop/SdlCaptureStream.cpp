#include "SdlCaptureStream.h"

#include <chrono>
#include <vector>

#include "DeviceCloser.h"
#include "DeviceRemoval.h"

namespace mimlow::desktop {

using osp::runtime::CaptureConsumer;

namespace {
// The device's period is the application's own, a second at 32000 Hz: a
// listening window then wakes about once a second, on SDL's thread as well
// as ours (SDL wakes once a period). Closing the device waits for the period
// under way, so it is closed on a thread of its own.
constexpr Uint16 kCaptureFrames = 32000;
}  // namespace

std::unique_ptr<SdlCaptureStream> SdlCaptureStream::Open(const osp::runtime::GuardedPoster::Handle& loop,
                                                         DeviceRemoval& removal, DeviceCloser& closer,
                                                         CaptureConsumer& consumer,
                                                         const std::optional<std::string>& device,
                                                         std::string& error) {
  closer.Drain();  // the same microphone may still be closing
  auto stream = std::unique_ptr<SdlCaptureStream>(new SdlCaptureStream(loop, consumer));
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
  wanted.userdata = stream->feed_.get();
  SDL_AudioSpec have{};
  stream->device_ = OpenAudioDevice(Direction::Capture, device, wanted, have, error);
  if (stream->device_ == 0) return nullptr;
  stream->removal_ = &removal;
  stream->closer_ = &closer;
  removal.Watch(stream->device_, Direction::Capture, stream->poster_.Guard([&consumer] {
    consumer.OnCaptureLost("the microphone was disconnected");
  }));
  SDL_PauseAudioDevice(stream->device_, 0);
  return stream;
}

SdlCaptureStream::SdlCaptureStream(const osp::runtime::GuardedPoster::Handle& loop, CaptureConsumer& consumer)
    : poster_(loop), feed_(std::make_unique<Feed>(Feed{poster_.Share(), &consumer, {}})) {}

SdlCaptureStream::~SdlCaptureStream() {
  // What the device thread posts from now on is dropped.
  poster_.Revoke();
  if (device_ != 0) {
    removal_->Forget(device_);
    closer_->Close(device_, [feed = std::shared_ptr<Feed>(std::move(feed_))] {});
  }
}

void SdlCaptureStream::Callback(void* feed, Uint8* samples, int length) {
  // Gathered into whole seconds, the application's own period, whatever
  // the device's period turns out to be.
  auto& f = *static_cast<Feed*>(feed);
  f.gathered.insert(f.gathered.end(), samples, samples + length);
  if (f.gathered.size() < static_cast<std::size_t>(osp::runtime::kCaptureRate)) return;
  // Its last sample was heard just now; the loop may come to it later.
  const auto heardAt = std::chrono::steady_clock::now();
  f.poster.Post([consumer = f.consumer, heard = std::move(f.gathered), heardAt] {
    consumer->OnCaptured(heard, std::chrono::duration_cast<osp::runtime::Time>(std::chrono::steady_clock::now() - heardAt));
  });
  f.gathered.clear();
}

}  // namespace mimlow::desktop
