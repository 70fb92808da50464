#pragma once
// A decoded video picture: its size is known at once, its RGBA pixels are
// worked out the first time they are asked for, since most pictures of a
// clip played headless are never looked at. Copies share one picture; read
// one from a single thread at a time.

#include <functional>
#include <memory>
#include <optional>

#include "av/Image.h"

namespace osp::av {

class Picture {
 public:
  Picture() = default;
  explicit Picture(Image rgba);
  // `convert` gives the width x height pixels when they are first needed;
  // `opaque` says beforehand that every one of them will be.
  Picture(int width, int height, std::function<Image()> convert, bool opaque = false);

  int Width() const { return width_; }
  int Height() const { return height_; }
  const Image& Pixels() const;
  // True when every pixel is opaque; worked out once.
  bool Opaque() const;

  // Equal pixels.
  bool operator==(const Picture& other) const { return Pixels() == other.Pixels(); }

 private:
  struct State {
    std::function<Image()> convert;
    std::optional<Image> rgba;
    std::optional<bool> opaque;
  };
  int width_ = 0;
  int height_ = 0;
  std::shared_ptr<State> state_;
};

}  // namespace osp::av
