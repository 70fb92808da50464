// Who to tell when an open audio device goes away (SDL reports it as an
// SDL_AUDIODEVICEREMOVED event on the event thread). Event thread only.
#pragma once

#include <SDL_audio.h>

#include <functional>
#include <vector>

#include "AudioDevices.h"

namespace mimlow::desktop {

class DeviceRemoval {
 public:
  using Handler = std::function<void()>;
  static void Watch(SDL_AudioDeviceID device, Direction direction, Handler handler);
  static void Forget(SDL_AudioDeviceID device);
  // Runs the device's handler, once; false when the device was not watched.
  static bool Removed(SDL_AudioDeviceID device);
  // The open devices of one direction that are watched.
  static std::vector<SDL_AudioDeviceID> Watched(Direction direction);
};

}  // namespace mimlow::desktop
