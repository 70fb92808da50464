/*
 * Holds a picture either as finished RGBA or as a function that produces it; the first call for
 * pixels runs that function, and later calls return the kept result.
 */
#include "av/Picture.h"

namespace osp::av {

Picture::Picture(Image rgba) : width_(rgba.width), height_(rgba.height), state_(std::make_shared<State>()) {
  state_->rgba = std::move(rgba);
}

Picture::Picture(int width, int height, std::function<Image()> convert)
    : width_(width), height_(height), state_(std::make_shared<State>()) {
  state_->convert = std::move(convert);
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

}  // namespace osp::av
