#include "DeviceRemoval.h"

#include <map>

namespace mimlow::desktop {

namespace {
std::map<SDL_AudioDeviceID, DeviceRemoval::Handler>& Handlers() {
  static std::map<SDL_AudioDeviceID, DeviceRemoval::Handler> handlers;
  return handlers;
}
}  // namespace

void DeviceRemoval::Watch(SDL_AudioDeviceID device, Handler handler) { Handlers()[device] = std::move(handler); }

void DeviceRemoval::Forget(SDL_AudioDeviceID device) { Handlers().erase(device); }

void DeviceRemoval::Removed(SDL_AudioDeviceID device) {
  auto it = Handlers().find(device);
  if (it == Handlers().end()) return;
  Handler handler = std::move(it->second);
  Handlers().erase(it);
  handler();  // may close the stream, and so forget other devices
}

}  // namespace mimlow::desktop
