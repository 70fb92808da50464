// The microphone: SDL converts whatever the device gives to 32000 Hz
// unsigned 8-bit mono; each buffer the device thread receives is posted to
// the event loop for the consumer.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AudioDevices.h"
#include "DeviceCloser.h"
#include "DeviceRemoval.h"
#include "runtime/GuardedPoster.h"
#include "runtime/Host.h"

namespace mimlow::desktop {

class SdlCaptureStream final : public osp::runtime::CaptureStream {
 public:
  // Null, with the reason, when the device cannot be opened.
  static std::unique_ptr<SdlCaptureStream> Open(const osp::runtime::GuardedPoster::Handle& loop, DeviceRemoval& removal,
                                                DeviceCloser& closer,
                                                osp::runtime::CaptureConsumer& consumer,
                                                const std::optional<std::string>& device, std::string& error);
  ~SdlCaptureStream() override;

 private:
  // What the device thread uses; it outlives the stream until the device is
  // closed, and what it posts then is dropped.
  struct Feed {
    osp::runtime::GuardedPoster::Handle poster;
    osp::runtime::CaptureConsumer* consumer;  // reached only by what it posts
    std::vector<std::uint8_t> gathered;      // the device thread's alone
  };

  SdlCaptureStream(const osp::runtime::GuardedPoster::Handle& loop, osp::runtime::CaptureConsumer& consumer);
  static void Callback(void* feed, Uint8* samples, int length);

  AudioSubsystem audio_;
  osp::runtime::GuardedPoster poster_;  // the consumer hears nothing once the stream has gone
  std::unique_ptr<Feed> feed_;
  DeviceRemoval* removal_ = nullptr;
  DeviceCloser* closer_ = nullptr;
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace mimlow::desktop
