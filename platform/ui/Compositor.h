// Draws a form and its shown children, in the order they were added, into a
// picture: each control's background colour, then its bitmap or, for an
// overlay panel, its latest video frame scaled into it.
#pragma once

#include "av/Image.h"
#include "osp/Controls.h"

namespace osp::ui {

void ComposeForm(const Osp::Ui::Controls::Form& form, av::Image& target);

// True when a shown control drawn after `control` hides all of it.
bool IsCovered(const Osp::Ui::Control& control);

// The control's top-left corner in screen coordinates.
Osp::Graphics::Point ScreenOrigin(const Osp::Ui::Control& control);

}  // namespace osp::ui
