/*
 * Gives each device a closing thread of its own, which Drain joins.
 */
#include "DeviceCloser.h"

namespace mimlow::desktop {

DeviceCloser::~DeviceCloser() { Drain(); }

void DeviceCloser::Close(SDL_AudioDeviceID device, std::function<void()> after) {
  if (!audio_) audio_.emplace();
  closers_.emplace_back([device, after = std::move(after)] {
    SDL_CloseAudioDevice(device);
    if (after) after();
  });
}

void DeviceCloser::Drain() {
  for (std::thread& closer : closers_) closer.join();
  closers_.clear();
  // Must follow the joins, as the closing threads still need SDL's audio.
  audio_.reset();
}

}  // namespace mimlow::desktop
