/*
 * Asks the X server for DRI3 or DRI2 and, when it has neither, steers drawing away from OpenGL. On
 * other video systems the test is false and SDL's choice stands.
 */
#include "RendererChoice.h"

#include <SDL_hints.h>
#include <SDL_stdinc.h>
#include <SDL_syswm.h>

namespace mimlow::desktop {

namespace {

bool LacksDirectRendering(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL checks this version before filling the struct, so it must be set first.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return false;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) {
    int opcode = 0, event = 0, error = 0;
    Display* display = info.info.x11.display;
    return !XQueryExtension(display, "DRI3", &opcode, &event, &error) &&
           !XQueryExtension(display, "DRI2", &opcode, &event, &error);
  }
#endif
  return false;
}

}  // namespace

bool WantsServerScaling(SDL_Window* window) {
  if (SDL_getenv("SDL_RENDER_DRIVER") || SDL_getenv("SDL_FRAMEBUFFER_ACCELERATION")) return false;
  return LacksDirectRendering(window);
}

void ChooseRenderer(SDL_Window* window) {
  if (!LacksDirectRendering(window)) return;
  // At normal priority, a hint yields to its environment variable.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

}  // namespace mimlow::desktop
