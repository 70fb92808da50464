// The screen drawn by the X server itself: each new 400 x 240 picture goes
// to the server once, at its own size, through shared memory, and the
// server scales it into the window (RENDER, nearest neighbour) and keeps it
// for exposures. Where OpenGL would run in software (Xvfb, remote
// displays), SDL's software renderer scales and converts every frame on our
// side, at a cost that grows with the window; this does not.
#pragma once

#include <SDL_video.h>

#include <memory>

#include "Layout.h"
#include "av/Image.h"

namespace mimlow::desktop {

class ServerScaledScreen {
 public:
  // Null off X11, or when the server lacks RENDER or the window's visual
  // is not one of 24 or 32 bits with eight to a channel.
  static std::unique_ptr<ServerScaledScreen> Open(SDL_Window* window);
  ~ServerScaledScreen();
  ServerScaledScreen(const ServerScaledScreen&) = delete;
  ServerScaledScreen& operator=(const ServerScaledScreen&) = delete;

  // Hands the server a new 400 x 240 picture, which Draw shows from then on.
  void Upload(const osp::av::Image& screen);
  // Shows the picture at `place`; with `bars`, the rest of a window of size
  // `drawable` black.
  void Draw(const Placement& place, Size drawable, bool bars);

 private:
  struct Server;
  explicit ServerScaledScreen(std::unique_ptr<Server> server);
  std::unique_ptr<Server> server_;
};

}  // namespace mimlow::desktop
