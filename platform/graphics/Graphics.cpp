#include "av/Image.h"
#include "osp/Graphics.h"

namespace Osp::Graphics {

const Color Color::COLOR_WHITE(255, 255, 255, 255);
const Color Color::COLOR_BLACK(0, 0, 0, 255);

Bitmap::Bitmap() = default;
Bitmap::~Bitmap() = default;

int Bitmap::GetWidth() const { return image_ ? image_->width : 0; }
int Bitmap::GetHeight() const { return image_ ? image_->height : 0; }

}  // namespace Osp::Graphics
