// The render target of an overlay panel: the latest video frame, and how to
// fit it. A player reaches it through the BufferInfo the panel hands out.
#pragma once

#include <cstdint>
#include <memory>

#include "av/Picture.h"
#include "osp/Graphics.h"

namespace Osp::Ui::Controls {
class OverlayPanel;
}

namespace osp::runtime {
class Session;
}

namespace osp::ui {

// Event thread only.
class VideoSurface {
 public:
  static std::shared_ptr<VideoSurface> Create(const Osp::Ui::Controls::OverlayPanel& panel);
  explicit VideoSurface(const Osp::Ui::Controls::OverlayPanel& panel);
  ~VideoSurface();
  VideoSurface(const VideoSurface&) = delete;
  VideoSurface& operator=(const VideoSurface&) = delete;

  // The surface a BufferInfo describes, if it still exists in this run.
  static std::shared_ptr<VideoSurface> FromBufferInfo(const Osp::Graphics::BufferInfo& info);
  void Describe(Osp::Graphics::BufferInfo& info, int width, int height) const;

  void ShowFrame(std::shared_ptr<const av::Picture> frame);
  void ClearFrame();
  // A play has started whose first picture waits for its sound: until a
  // frame is shown or cleared, the display keeps what it showed rather
  // than the empty panel.
  void SetAwaitingFirstFrame(bool awaiting) { awaitingFirstFrame_ = awaiting; }
  bool AwaitsFirstFrame() const { return awaitingFirstFrame_; }
  const Osp::Ui::Controls::OverlayPanel& Panel() const { return panel_; }
  const std::shared_ptr<const av::Picture>& Frame() const { return frame_; }
  // How many frames ShowFrame has been given.
  std::uint64_t FramesShown() const { return framesShown_; }

  void SetKeepAspectRatio(bool keep) { keepAspect_ = keep; }
  bool KeepAspectRatio() const { return keepAspect_; }

 private:
  const Osp::Ui::Controls::OverlayPanel& panel_;
  runtime::Session* session_ = nullptr;  // that it is registered in
  std::uint64_t sessionSerial_ = 0;
  std::shared_ptr<const av::Picture> frame_;
  bool keepAspect_ = false;
  bool awaitingFirstFrame_ = false;
  std::uint64_t framesShown_ = 0;
};

}  // namespace osp::ui
