#pragma once
// A bitmap's decoded pixels, shared with every label that shows it.

#include <memory>

#include "av/Image.h"
#include "osp/Graphics.h"

namespace Osp::Graphics {

struct Bitmap::Internals {
  std::shared_ptr<const osp::av::Image> image;
};

}  // namespace Osp::Graphics
