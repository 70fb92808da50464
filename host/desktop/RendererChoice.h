// Whether drawing through OpenGL would run on a GPU. On an X server without
// direct rendering (Xvfb, remote displays) GL falls back to a software
// rasteriser that costs more than drawing a 400 x 240 frame ourselves.
#pragma once

#include <SDL_video.h>

namespace mimlow::desktop {

// Whether the X server should scale the screen itself (ServerScaledScreen)
// rather than an SDL renderer: when GL would not be accelerated, unless the
// user chose SDL's renderer (SDL_RENDER_DRIVER, SDL_FRAMEBUFFER_ACCELERATION).
bool WantsServerScaling(SDL_Window* window);

// Sets SDL's hints so the renderer made next for this window draws through
// the plain window surface when GL would not be accelerated. The user's own
// SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION settings win.
void ChooseRenderer(SDL_Window* window);

}  // namespace mimlow::desktop
