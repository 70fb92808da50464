/*
 * Words an audio failure: SDL's own error goes through as it is, or behind a hint that no sound
 * server answered.
 */
#include "SoundServerHint.h"

#include <SDL.h>

#include <cstdlib>
#include <string_view>

namespace mimlow::desktop {

namespace {

bool IsSoundServer(std::string_view driver) { return driver == "pulseaudio" || driver == "pipewire"; }

}  // namespace

std::string AudioFailureReason(const std::string& sdlError, const char* currentDriver, const char* chosenDriver) {
  const bool chosen = chosenDriver && *chosenDriver;
  // Choosing a driver such as alsa makes a missing server beside the point; choosing pulseaudio
  // does not, and the driver in use decides.
  if (chosen && !IsSoundServer(chosenDriver)) return sdlError;
  if (currentDriver && IsSoundServer(currentDriver)) return sdlError;
  return "no sound server answers (PulseAudio or PipeWire; `pactl info` checks it); without one, " + sdlError;
}

std::string AudioFailureReason() {
  return AudioFailureReason(SDL_GetError(), SDL_GetCurrentAudioDriver(), std::getenv("SDL_AUDIODRIVER"));
}

}  // namespace mimlow::desktop
