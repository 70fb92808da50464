#pragma once
// What the platform keeps for every control, and for the controls that need
// more than the API shows: a label's picture, an overlay panel's video, the
// frame's form.

#include <memory>
#include <vector>

#include "av/Image.h"
#include "osp/Control.h"
#include "osp/Frame.h"
#include "osp/Label.h"
#include "osp/OverlayPanel.h"
#include "ui/VideoSurface.h"

namespace Osp::Ui {

// Read here without a trace line.
struct Control::Internals {
  bool constructed = false;
  bool shown = true;
  Graphics::Rectangle bounds;
  Graphics::Color background{0, 0, 0, 0};
  Container* parent = nullptr;
  std::vector<IKeyEventListener*> keyListeners;
  std::vector<ITouchEventListener*> touchListeners;

  void MarkConstructed(const Graphics::Rectangle& area) {
    constructed = true;
    bounds = area;
  }
};

}  // namespace Osp::Ui

namespace Osp::Ui::Controls {

struct Label::Internals {
  std::shared_ptr<const osp::av::Image> image;
};

struct OverlayPanel::Internals {
  std::shared_ptr<osp::ui::VideoSurface> surface;
};

struct Frame::Internals {
  Form* current = nullptr;  // read here without a trace line
};

}  // namespace Osp::Ui::Controls
