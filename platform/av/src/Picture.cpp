/*
 * Holds pixels given at once, or made by a callback when first needed and then kept in the shared
 * state. Opacity is likewise worked out once and remembered.
 */
#include "av/Picture.h"

namespace osp::av {

Picture::Picture(Image rgba) : width_(rgba.width), height_(rgba.height), state_(std::make_shared<State>()) {
  state_->rgba = std::move(rgba);
}

Picture::Picture(int width, int height, std::function<Image()> convert, bool opaque)
    : width_(width), height_(height), state_(std::make_shared<State>()) {
  state_->convert = std::move(convert);
  // A false is not stored: it leaves the answer to a scan of the pixels.
  if (opaque) state_->opaque = true;
}

const Image& Picture::Pixels() const {
  static const Image none;
  if (!state_) return none;
  if (!state_->rgba) {
    state_->rgba = state_->convert();
    state_->convert = nullptr;  // lets go of the decoded frame
  }
  return *state_->rgba;
}

bool Picture::Opaque() const {
  if (state_ && state_->opaque) return *state_->opaque;
  const Image& image = Pixels();
  bool opaque = true;
  // Looks at the alpha bytes 3, 7, 11 and so on, stopping at the first below 255; an image without
  // pixels counts as opaque.
  for (std::size_t i = 3; i < image.rgba.size() && opaque; i += 4) opaque = image.rgba[i] == 255;
  if (state_) state_->opaque = opaque;
  return opaque;
}

}  // namespace osp::av
