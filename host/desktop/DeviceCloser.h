// Closes SDL audio devices away from the event thread. Closing waits for the
// device's thread to finish its period, and a microphone's period is a
// second: the event loop goes on meanwhile. One for the host's devices;
// event thread only.
#pragma once

#include <SDL_audio.h>

#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "AudioDevices.h"

namespace mimlow::desktop {

class DeviceCloser {
 public:
  DeviceCloser() = default;
  // Waits for every device handed over.
  ~DeviceCloser();
  DeviceCloser(const DeviceCloser&) = delete;
  DeviceCloser& operator=(const DeviceCloser&) = delete;

  // Closes `device` on a thread of its own, then runs `after` there.
  void Close(SDL_AudioDeviceID device, std::function<void()> after);
  // Returns once every device handed over has been closed. Called before
  // opening another microphone.
  void Drain();

 private:
  // SDL's audio stays up while a device is closing, even if the stream that
  // opened it was the subsystem's last user.
  std::optional<AudioSubsystem> audio_;
  std::vector<std::thread> closers_;
};

}  // namespace mimlow::desktop
