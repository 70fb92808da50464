// Closes SDL audio devices away from the event thread. Closing waits for the
// device's thread to finish its period, and a microphone's period is a
// second: the event loop goes on meanwhile.
#pragma once

#include <SDL_audio.h>

#include <functional>

namespace mimlow::desktop {

namespace DeviceCloser {

// Closes `device` on a thread of its own, then runs `after` there.
void Close(SDL_AudioDeviceID device, std::function<void()> after);
// Returns once every device handed over has been closed. Called before
// opening another microphone and before SDL's audio subsystem goes.
void Drain();

}  // namespace DeviceCloser

}  // namespace mimlow::desktop
