/*
 * Keeps one handler per device id, from Watch until Forget or Removed takes it out.
 */
#include "DeviceRemoval.h"

namespace mimlow::desktop {

void DeviceRemoval::Watch(SDL_AudioDeviceID device, Direction direction, Handler handler) {
  watches_[device] = {direction, std::move(handler)};
}

void DeviceRemoval::Forget(SDL_AudioDeviceID device) { watches_.erase(device); }

bool DeviceRemoval::Removed(SDL_AudioDeviceID device) {
  auto it = watches_.find(device);
  if (it == watches_.end()) return false;
  // Moved out and erased before the call: a handler that forgets its own device then finds no
  // entry, and does not destroy the function being run.
  Handler handler = std::move(it->second.handler);
  watches_.erase(it);
  handler();  // may close the stream, and so forget other devices
  return true;
}

std::vector<SDL_AudioDeviceID> DeviceRemoval::Watched(Direction direction) const {
  std::vector<SDL_AudioDeviceID> devices;
  for (const auto& [device, watch] : watches_)
    if (watch.direction == direction) devices.push_back(device);
  return devices;
}

}  // namespace mimlow::desktop
