#include "WindowIcon.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "av/PictureDecoder.h"

namespace mimlow::desktop {

// Generated from data/icons at configure time.
extern const std::uint8_t kWindowIconPng[];
extern const std::size_t kWindowIconPngSize;

void SetWindowIcon(SDL_Window* window) {
  std::string error;
  auto icon = osp::av::DecodePictureBytes(std::span(kWindowIconPng, kWindowIconPngSize), error);
  // Without it the desktop shows its generic icon; nothing else is lost.
  if (!icon) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon->rgba.data(), icon->width, icon->height, 32,
                                                            static_cast<int>(icon->Stride()), SDL_PIXELFORMAT_RGBA32);
  if (!surface) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

}  // namespace mimlow::desktop
