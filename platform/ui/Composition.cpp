/*
 * Works out a screen's pixels when first asked and keeps them; a composition that goes leaves them
 * for a later one to draw over.
 */
#include "ui/Composition.h"

namespace osp::ui {

std::optional<ComposedPixels> PixelReturns::Take() {
  std::lock_guard lock(mutex);
  std::optional<ComposedPixels> taken = std::move(last);
  // A moved-from optional still holds a value, so it is emptied here.
  last.reset();
  return taken;
}

Composition::~Composition() {
  if (!returns_ || !pixels_) return;
  std::lock_guard lock(returns_->mutex);
  returns_->last = ComposedPixels{std::move(layers_), std::move(*pixels_)};
}

const av::Image& Composition::Pixels() const {
  if (pixels_) return *pixels_;
  if (earlier_) {
    pixels_ = std::move(earlier_->pixels);
    RenderOver(earlier_->layers, layers_, *pixels_);
    earlier_.reset();
  } else {
    Render(layers_, pixels_.emplace());
  }
  return *pixels_;
}

}  // namespace osp::ui
