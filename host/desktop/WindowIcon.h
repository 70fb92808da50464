// The window's icon: the installed 64 x 64 application icon, built into the
// launcher so that it shows even when run from the build tree.
#pragma once

#include <SDL_video.h>

namespace mimlow::desktop {

void SetWindowIcon(SDL_Window* window);

}  // namespace mimlow::desktop
