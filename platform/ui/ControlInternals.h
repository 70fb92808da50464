#pragma once
// What the platform keeps for the controls that need more than the API
// shows: a label's picture, an overlay panel's video, the frame's form.

#include <memory>

#include "av/Image.h"
#include "osp/Frame.h"
#include "osp/Label.h"
#include "osp/OverlayPanel.h"
#include "ui/VideoSurface.h"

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
