// The screen of the running application: composes the frame's current form
// into a 400 x 240 picture and puts it on the host's display. While the
// screen is off the display shows black.
#pragma once

#include <memory>

#include "osp/Controls.h"
#include "runtime/Host.h"
#include "ui/Composition.h"

namespace osp::ui {

class Screen {
 public:
  Screen(runtime::Host& host, Osp::Ui::Controls::Frame& frame);
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // The screen of the current session's application while it runs, or null.
  static Screen* Current();

  // Composes the current form (Draw), and puts the composition on the display (Show).
  void Compose();
  void Present();
  // A new video frame in `panel`: shown at once unless something covers it.
  void OnVideoFrame(const Osp::Ui::Controls::OverlayPanel& panel);

  void SetPowered(bool on);
  bool IsPowered() const { return powered_; }
  // What the display shows now.
  const runtime::ScreenPicture& Shown() const { return *shown_; }
  Osp::Ui::Controls::Frame& GetFrame() { return frame_; }

 private:
  // Whether `panel` is on the display: in the current form, uncovered.
  bool Shows(const Osp::Ui::Controls::OverlayPanel& panel) const;
  // Whether a shown panel's clip has started and its first picture not come.
  bool AwaitsVideo() const;

  runtime::Host& host_;
  Osp::Ui::Controls::Frame& frame_;
  std::shared_ptr<PixelReturns> returns_ = std::make_shared<PixelReturns>();
  std::shared_ptr<const Composition> composed_;
  std::shared_ptr<const Composition> shown_;
  bool powered_ = true;
};

}  // namespace osp::ui
