// A composed screen, as the application last drew it: the layers to draw,
// rendered into pixels only when the display asks for them.
#pragma once

#include <optional>
#include <vector>

#include "runtime/Host.h"
#include "ui/Compositor.h"

namespace osp::ui {

class Composition final : public runtime::ScreenPicture {
 public:
  explicit Composition(std::vector<Layer> layers) : layers_(std::move(layers)) {}

  const std::vector<Layer>& Layers() const { return layers_; }
  const av::Image& Pixels() const override {
    if (!pixels_) Render(layers_, pixels_.emplace());
    return *pixels_;
  }

 private:
  std::vector<Layer> layers_;
  mutable std::optional<av::Image> pixels_;
};

}  // namespace osp::ui
