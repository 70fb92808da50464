// A panel that a player renders video into.
#pragma once

#include <memory>

#include "osp/Graphics.h"
#include "osp/Panel.h"

namespace Osp::Ui::Controls {

class OverlayPanel : public Panel {
 public:
  OverlayPanel();
  ~OverlayPanel() override;
  result Construct(const Graphics::Rectangle& rect);
  result GetBackgroundBufferInfo(Graphics::BufferInfo& info) const;
  result SetRendererAspectRatio(bool keepAspectRatio);
  const char* GetClassName() const override { return "OverlayPanel"; }

  // Platform-side: what the platform keeps for the panel.
  struct Internals;
  Internals& GetInternals() const { return *internals_; }

 private:
  std::unique_ptr<Internals> internals_;
};

}  // namespace Osp::Ui::Controls
