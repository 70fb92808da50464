// SDL reaches the sound server first and falls back to the sound card
// (ALSA) when none answers. On a desktop the missing server is what is
// wrong, so a device that will not open says that first.
#pragma once

#include <string>

namespace mimlow::desktop {

// The reason a device did not open or sound did not start, from SDL's error:
// unchanged when SDL is on a sound server or the user chose another driver
// (SDL_AUDIODRIVER, given as `chosenDriver`; null or empty when unset).
std::string AudioFailureReason(const std::string& sdlError, const char* currentDriver, const char* chosenDriver);

// The same with SDL's current error and driver and the environment's choice.
std::string AudioFailureReason();

}  // namespace mimlow::desktop
