/*
 * Chains a filter for one X error in front of the handler already installed.
 */
#include "X11Quirks.h"

#include <SDL_config.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace mimlow::desktop {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

XErrorHandler previous = nullptr;

int IgnoreLateWakeup(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previous ? previous(display, error) : 0;
}

}  // namespace
#endif

void TolerateLateWakeups() {
#if defined(SDL_VIDEO_DRIVER_X11)
  // The static runs this once; a second run would store IgnoreLateWakeup as its own previous and
  // make it call itself without end.
  static const bool installed = [] {
    previous = XSetErrorHandler(&IgnoreLateWakeup);
    return true;
  }();
  (void)installed;
#endif
}

}  // namespace mimlow::desktop
