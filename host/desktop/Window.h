// The window that shows the 400 x 240 screen: whole-factor scaling, sharp
// (nearest neighbour) on any display density, centred with black bars when
// the window is larger than the picture.
#pragma once

#include <SDL_render.h>
#include <SDL_video.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Layout.h"
#include "ServerScaledScreen.h"
#include "av/Image.h"

namespace mimlow::desktop {

struct WindowConfig {
  std::optional<int> scale;  // fit the display when unset
  // The scale of an earlier run, used when no scale is given and it still
  // fits the display.
  std::optional<int> rememberedScale;
  bool fullscreen = false;
};

class Window {
 public:
  // Null, with the reason, when no window can be opened.
  static std::unique_ptr<Window> Open(const WindowConfig& config, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Shows the frame; it stays shown until the next one.
  void Show(const osp::av::Image& screen);
  // Draws the last frame again (after the window was exposed or resized).
  void Redraw();

  void SetTitle(const std::string& title);
  void ToggleFullscreen();
  bool IsFullscreen() const;
  // Changes the windowed size by one scale step, within what the display holds.
  void ChangeScale(int step);
  int Scale() const { return scale_; }

  std::uint32_t Id() const { return SDL_GetWindowID(window_); }
  // The descriptor of the display connection its events come in on, or -1
  // where that is not known (off X11).
  int DisplayConnection() const;
  // Whether events have been read from that connection and not yet taken.
  std::function<bool()> QueuedEvents() const;
  // A window point as a screen pixel, or nullopt outside the picture.
  std::optional<Point> ToScreen(int x, int y) const;
  Point ToScreenClamped(int x, int y) const;

 private:
  // The window drawn in by the X server or by an SDL renderer; null, with
  // the reason, when neither can draw.
  static std::unique_ptr<Window> OpenDrawing(SDL_Window* window, int scale, int maxScale, std::string& error);
  Window(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture, int scale, int maxScale);
  Window(SDL_Window* window, std::unique_ptr<ServerScaledScreen> served, int scale, int maxScale);
  void Draw(bool whole);
  // Puts the window where full screen, or the window it came from, belongs
  // when no window manager does.
  void PlaceForFullscreen(bool fullscreen);
  Size WindowSize() const;
  Size DrawableSize() const;

  SDL_Window* window_;
  // Either the server draws the screen, or an SDL renderer does.
  std::unique_ptr<ServerScaledScreen> served_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int scale_;
  int maxScale_;
};

}  // namespace mimlow::desktop
