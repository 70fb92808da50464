// Who to tell when an open audio device goes away (SDL reports it as an
// SDL_AUDIODEVICEREMOVED event on the event thread). One for the host's
// devices; event thread only.
#pragma once

#include <SDL_audio.h>

#include <functional>
#include <map>
#include <vector>

#include "AudioDevices.h"

namespace mimlow::desktop {

class DeviceRemoval {
 public:
  using Handler = std::function<void()>;
  void Watch(SDL_AudioDeviceID device, Direction direction, Handler handler);
  void Forget(SDL_AudioDeviceID device);
  // Runs the device's handler, once; false when the device was not watched.
  bool Removed(SDL_AudioDeviceID device);
  // The open devices of one direction that are watched.
  std::vector<SDL_AudioDeviceID> Watched(Direction direction) const;

 private:
  struct Watcher {
    Direction direction;
    Handler handler;
  };
  std::map<SDL_AudioDeviceID, Watcher> watches_;
};

}  // namespace mimlow::desktop
