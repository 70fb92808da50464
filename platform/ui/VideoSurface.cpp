#include "ui/VideoSurface.h"

#include <map>
#include <mutex>

#include "ui/Screen.h"

namespace osp::ui {

namespace {

std::mutex registryMutex;
std::map<const void*, std::weak_ptr<VideoSurface>>& Registry() {
  static std::map<const void*, std::weak_ptr<VideoSurface>> registry;
  return registry;
}

}  // namespace

std::shared_ptr<VideoSurface> VideoSurface::Create(const Osp::Ui::Controls::OverlayPanel& panel) {
  auto surface = std::make_shared<VideoSurface>(panel);
  std::lock_guard lock(registryMutex);
  Registry()[surface.get()] = surface;
  return surface;
}

VideoSurface::VideoSurface(const Osp::Ui::Controls::OverlayPanel& panel) : panel_(panel) {}

VideoSurface::~VideoSurface() {
  std::lock_guard lock(registryMutex);
  Registry().erase(this);
}

std::shared_ptr<VideoSurface> VideoSurface::FromBufferInfo(const Osp::Graphics::BufferInfo& info) {
  std::lock_guard lock(registryMutex);
  auto it = Registry().find(info.pPixels);
  return it == Registry().end() ? nullptr : it->second.lock();
}

void VideoSurface::Describe(Osp::Graphics::BufferInfo& info, int width, int height) const {
  info.width = width;
  info.height = height;
  info.bitsPerPixel = 32;
  info.pitch = width * 4;
  info.pixelFormat = Osp::Graphics::PIXEL_FORMAT_R8G8B8A8;
  info.pPixels = const_cast<VideoSurface*>(this);
}

void VideoSurface::ShowFrame(std::shared_ptr<const av::Picture> frame) {
  frame_ = std::move(frame);
  ++framesShown_;
  if (Screen* screen = Screen::Current()) screen->OnVideoFrame(panel_);
}

void VideoSurface::ClearFrame() { frame_.reset(); }

}  // namespace osp::ui
