#include "DeviceRemoval.h"

#include <map>

namespace mimlow::desktop {

namespace {
struct Watch {
  Direction direction;
  DeviceRemoval::Handler handler;
};

std::map<SDL_AudioDeviceID, Watch>& Watches() {
  static std::map<SDL_AudioDeviceID, Watch> watches;
  return watches;
}
}  // namespace

void DeviceRemoval::Watch(SDL_AudioDeviceID device, Direction direction, Handler handler) {
  Watches()[device] = {direction, std::move(handler)};
}

void DeviceRemoval::Forget(SDL_AudioDeviceID device) { Watches().erase(device); }

bool DeviceRemoval::Removed(SDL_AudioDeviceID device) {
  auto it = Watches().find(device);
  if (it == Watches().end()) return false;
  Handler handler = std::move(it->second.handler);
  Watches().erase(it);
  handler();  // may close the stream, and so forget other devices
  return true;
}

std::vector<SDL_AudioDeviceID> DeviceRemoval::Watched(Direction direction) {
  std::vector<SDL_AudioDeviceID> devices;
  for (const auto& [device, watch] : Watches())
    if (watch.direction == direction) devices.push_back(device);
  return devices;
}

}  // namespace mimlow::desktop
