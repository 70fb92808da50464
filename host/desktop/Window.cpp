/*
 * Opens the window and keeps the latest picture on it by one of two paths: served_, or renderer_
 * with texture_. Show stores a picture in the path in use and Draw presents it, so Redraw can
 * repeat it without the caller's image. Both constructors store a black picture first, because
 * Open draws before any frame has come. scale_ is the size as a window and is kept through full
 * screen. Placement works in drawable pixels, while SDL's window calls and the points given to
 * ToScreen use window units.
 */
#include "Window.h"

#include <SDL_hints.h>
#include <SDL_keyboard.h>

#include <algorithm>

#include "RendererChoice.h"
#include "WindowIcon.h"
#include "X11Quirks.h"
#include "runtime/Host.h"

namespace mimlow::desktop {

namespace {

constexpr int kW = osp::runtime::kScreenWidth;
constexpr int kH = osp::runtime::kScreenHeight;

// Gives 1 when the usable area cannot be read, so a window can still open.
int DisplayFitScale(int displayIndex) {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(displayIndex, &usable) != 0) return 1;
  return FitScale({usable.w, usable.h});
}

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowConfig& config, std::string& error) {
  const int maxScale = DisplayFitScale(0);
  // A remembered scale is cut to what the display holds, a requested one is not: where 3 fits, a
  // remembered 5 opens at 3 and a requested 5 at 5. A requested 0 becomes 1.
  const int fitting = std::min(config.rememberedScale.value_or(maxScale), maxScale);
  const int scale = std::max(1, config.scale.value_or(fitting));
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = SDL_CreateWindow("Mimlow", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kW * scale,
                                        kH * scale, flags);
  if (!window) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(window, kW, kH);
  SetWindowIcon(window);
  // The digits, '*' and '#' are read from the text keys type.
  SDL_StartTextInput();
  // The limit is raised to a larger requested scale; otherwise the first ChangeScale would clamp
  // the window down, whichever way it stepped.
  auto opened = OpenDrawing(window, scale, std::max(maxScale, scale), error);
  // Until a Window object exists, the SDL window belongs to this function; afterwards the
  // destructor frees it.
  if (!opened) {
    SDL_DestroyWindow(window);
    return nullptr;
  }
  if (config.fullscreen) opened->PlaceForFullscreen(true);
  opened->Redraw();
  return opened;
}

// Tries the X server first and falls through to an SDL renderer when that path is not wanted or
// will not open. On success the result owns the SDL window; on failure the window is left for Open
// to destroy, and only what was made here is released.
std::unique_ptr<Window> Window::OpenDrawing(SDL_Window* window, int scale, int maxScale, std::string& error) {
  if (WantsServerScaling(window)) {
    if (auto served = ServerScaledScreen::Open(window)) {
      return std::unique_ptr<Window>(new Window(window, std::move(served), scale, maxScale));
    }
  }
  ChooseRenderer(window);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  // A driver may refuse vertical sync, so a second try asks for no particular feature.
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer) {
    error = std::string("cannot draw in the window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, kW, kH);
  if (!texture) {
    error = std::string("cannot make the screen texture: ") + SDL_GetError();
    SDL_DestroyRenderer(renderer);
    return nullptr;
  }
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  // Pixels are copied as they are, without their alpha being applied.
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  return std::unique_ptr<Window>(new Window(window, renderer, texture, scale, maxScale));
}

Window::Window(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture, int scale, int maxScale)
    : window_(window), renderer_(renderer), texture_(texture), scale_(scale), maxScale_(maxScale) {
  // Black until the first frame arrives.
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
    auto* rows = static_cast<std::uint8_t*>(pixels);
    for (int y = 0; y < kH; ++y) {
      // The pitch can be larger than kW * 4, so each row is found by the pitch and only its
      // visible part is written.
      std::uint8_t* row = rows + static_cast<std::ptrdiff_t>(y) * pitch;
      std::fill(row, row + kW * 4, 0);
      for (int x = 0; x < kW; ++x) row[x * 4 + 3] = 255;
    }
    SDL_UnlockTexture(texture_);
  }
}

Window::Window(SDL_Window* window, std::unique_ptr<ServerScaledScreen> served, int scale, int maxScale)
    : window_(window), served_(std::move(served)), scale_(scale), maxScale_(maxScale) {
  served_->Upload(osp::av::Image::Filled(kW, kH, 0, 0, 0));
}

Window::~Window() {
  // Drawing resources go before the window they draw in. served_ is reset by hand because members
  // are destroyed after this body, when the window would already be gone.
  served_.reset();
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
}

void Window::Show(const osp::av::Image& screen) {
  // SDL_UpdateTexture reads kH rows of kW pixels from a bare pointer, so a picture of another size
  // must not reach it. Such a picture is dropped and the last one stays.
  if (screen.width != kW || screen.height != kH || !screen.IsValid()) return;
  if (served_) {
    served_->Upload(screen);
  } else {
    SDL_UpdateTexture(texture_, nullptr, screen.rgba.data(), static_cast<int>(screen.Stride()));
  }
  Draw(false);
}

void Window::Redraw() { Draw(true); }

// A new picture leaves the bars around it as they were; an exposure or a
// new size does not.
void Window::Draw(bool whole) {
  // `whole` matters only to the server path, where it asks for the bars as well.
  const Size drawable = DrawableSize();
  const Placement place = PlacePicture(drawable);
  if (served_) {
    served_->Draw(place, drawable, whole);
    return;
  }
  const SDL_Rect target{place.x, place.y, kW * place.factor, kH * place.factor};
  // SDL does not promise that the back buffer survives a present, so the bars are cleared again
  // for every frame.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

int Window::DisplayConnection() const { return desktop::DisplayConnection(window_); }

std::function<bool()> Window::QueuedEvents() const { return desktop::QueuedEvents(window_); }

void Window::SetTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

bool Window::IsFullscreen() const { return SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP; }

void Window::ToggleFullscreen() {
  const bool fullscreen = !IsFullscreen();
  SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  PlaceForFullscreen(fullscreen);
  Redraw();
}

void Window::PlaceForFullscreen(bool fullscreen) {
  SDL_Rect display{0, 0, kW * scale_, kH * scale_};
  SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display);
  // Centred on the display: at scale 2 on 1920 x 1080, the 800 x 480 window goes to 560, 300 from
  // the display's corner.
  const SDL_Rect windowed{display.x + (display.w - kW * scale_) / 2, display.y + (display.h - kH * scale_) / 2,
                          kW * scale_, kH * scale_};
  PlaceWithoutWindowManager(window_, fullscreen, display, windowed);
}

void Window::ChangeScale(int step) {
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  // The limit only grows: moving to a larger display raises it, and moving to a smaller one does
  // not force the window down.
  maxScale_ = std::max(maxScale_, DisplayFitScale(display));
  const int wanted = std::clamp(scale_ + step, 1, maxScale_);
  if (wanted == scale_) return;
  scale_ = wanted;
  // In full screen the new size applies once the window is a window again.
  SDL_SetWindowSize(window_, kW * scale_, kH * scale_);
  Redraw();
}

Size Window::WindowSize() const {
  Size s;
  SDL_GetWindowSize(window_, &s.width, &s.height);
  return s;
}

Size Window::DrawableSize() const {
  Size s;
  // The server path has no renderer to ask, so the window's size serves as the drawable size.
  if (!renderer_ || SDL_GetRendererOutputSize(renderer_, &s.width, &s.height) != 0) return WindowSize();
  return s;
}

std::optional<Point> Window::ToScreen(int x, int y) const {
  return WindowToScreen({x, y}, WindowSize(), DrawableSize());
}

Point Window::ToScreenClamped(int x, int y) const {
  return WindowToScreenClamped({x, y}, WindowSize(), DrawableSize());
}

}  // namespace mimlow::desktop
