// Draws a form and its shown children, in the order they were added, into a
// picture: each control's background colour, then its bitmap or, for an
// overlay panel, its latest video frame scaled into it.
//
// Composing is two steps: LayOut lists what to draw (cheap, done whenever
// the application draws), Render works out the pixels (done only when
// someone looks at them).
#pragma once

#include <memory>
#include <vector>

#include "av/Image.h"
#include "av/Picture.h"
#include "osp/Controls.h"

namespace osp::ui {

// One thing to draw, within `area` (screen coordinates, already clipped):
// `image` or the video frame `picture` stretched over `place`, or, without
// either, a fill of `color`.
struct Layer {
  Osp::Graphics::Rectangle area;
  Osp::Graphics::Color color;
  std::shared_ptr<const av::Image> image;
  std::shared_ptr<const av::Picture> picture;
  Osp::Graphics::Rectangle place;

  bool operator==(const Layer&) const = default;
};

std::vector<Layer> LayOut(const Osp::Ui::Controls::Form& form);

// The 400 x 240 picture of `layers` on black.
void Render(const std::vector<Layer>& layers, av::Image& target);

// The same, into `target` holding the picture of `before`: where only
// opaque video frames with nothing drawn over them changed, only they are
// drawn again.
void RenderOver(const std::vector<Layer>& before, const std::vector<Layer>& layers, av::Image& target);

// LayOut and Render in one.
void ComposeForm(const Osp::Ui::Controls::Form& form, av::Image& target);

// True when a shown control drawn after `control` hides all of it.
bool IsCovered(const Osp::Ui::Control& control);

// The control's top-left corner in screen coordinates.
Osp::Graphics::Point ScreenOrigin(const Osp::Ui::Control& control);

}  // namespace osp::ui
