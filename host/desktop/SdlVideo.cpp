#include "SdlVideo.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "X11Quirks.h"

namespace mimlow::desktop {

namespace {

// Without SDL_VIDEODRIVER, SDL ends its search at drivers that show nothing
// (offscreen, dummy): an invisible window that listens to the microphone.
// Those only when the user asks for them.
void KeepToVisibleDrivers() {
  if (SDL_getenv("SDL_VIDEODRIVER")) return;
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
    drivers += (drivers.empty() ? "" : ",") + name;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

bool Init() {
  SDL_SetHint(SDL_HINT_APP_NAME, "Mimlow");
  // What docks match with the launcher's entry: the X11 window class with
  // its StartupWMClass, the Wayland app id with the entry's own name. SDL
  // reads these from the environment only; one the user set stays. No other
  // thread runs yet.
  setenv("SDL_VIDEO_X11_WMCLASS", "Mimlow", 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", "io.github.mimlow.mimlow", 0);
  KeepToVisibleDrivers();
  // A small window among others: let the desktop keep compositing and the
  // screen saver keep working.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The click that focuses the window is a touch too.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  TolerateLateWakeups();
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

}  // namespace

SdlVideo::SdlVideo() : ok_(Init()) {
  if (!ok_) error_ = SDL_GetError();
}

SdlVideo::~SdlVideo() {
  if (ok_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace mimlow::desktop
