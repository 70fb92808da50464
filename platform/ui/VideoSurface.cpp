/*
 * Ties an overlay panel's latest video frame to the BufferInfo a player is given. Create enters
 * the surface in the current session's map under its own address, Describe writes that address
 * into pPixels, and FromBufferInfo looks it up there. So pPixels is a key and not pixel memory:
 * nothing may read or write through it.
 */
#include "ui/VideoSurface.h"

#include "runtime/Session.h"
#include "ui/Screen.h"

namespace osp::ui {

std::shared_ptr<VideoSurface> VideoSurface::Create(const Osp::Ui::Controls::OverlayPanel& panel) {
  auto surface = std::make_shared<VideoSurface>(panel);
  // A panel made outside a run has a surface that no player finds.
  if (runtime::Session* session = runtime::Session::Current()) {
    surface->session_ = session;
    surface->sessionSerial_ = session->Serial();
    session->VideoSurfaces()[surface.get()] = surface;
  }
  return surface;
}

VideoSurface::VideoSurface(const Osp::Ui::Controls::OverlayPanel& panel) : panel_(panel) {}

// The serial decides whether session_ may still be followed. A surface built without Create has a
// null session_ and erases nothing.
VideoSurface::~VideoSurface() {
  // The panel may outlive its run (the application's frame is kept).
  if (session_ && runtime::Session::IsCurrent(sessionSerial_)) session_->VideoSurfaces().erase(this);
}

std::shared_ptr<VideoSurface> VideoSurface::FromBufferInfo(const Osp::Graphics::BufferInfo& info) {
  runtime::Session* session = runtime::Session::Current();
  if (!session) return nullptr;
  auto it = session->VideoSurfaces().find(info.pPixels);
  // lock() gives null when the surface is already being destroyed.
  return it == session->VideoSurfaces().end() ? nullptr : it->second.lock();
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
  awaitingFirstFrame_ = false;
  ++framesShown_;
  if (Screen* screen = Screen::Current()) screen->OnVideoFrame(panel_);
}

void VideoSurface::ClearFrame() {
  frame_.reset();
  awaitingFirstFrame_ = false;
}

}  // namespace osp::ui
