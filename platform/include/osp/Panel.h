// A control that groups others.
#pragma once

#include "osp/Container.h"

namespace Osp::Ui::Controls {

enum GroupStyle { GROUP_STYLE_NONE = 0, GROUP_STYLE_SINGLE, GROUP_STYLE_TOP, GROUP_STYLE_MIDDLE, GROUP_STYLE_BOTTOM };

// OverlayPanel derives from this class and declares its own Construct, which hides this one, so a
// plain call on an OverlayPanel takes no group style.
class Panel : public Container {
 public:
  Panel();
  ~Panel() override;
  result Construct(const Graphics::Rectangle& rect, GroupStyle groupStyle = GROUP_STYLE_NONE);
  const char* GetClassName() const override { return "Panel"; }
};

}  // namespace Osp::Ui::Controls
