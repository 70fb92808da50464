/*
 * Defines the opaque white and black constants, and a bitmap whose width and height read 0 until
 * its internals hold an image.
 */
#include "graphics/BitmapInternals.h"
#include "osp/Graphics.h"

namespace Osp::Graphics {

const Color Color::COLOR_WHITE(255, 255, 255, 255);
const Color Color::COLOR_BLACK(0, 0, 0, 255);

Bitmap::Bitmap() : internals_(std::make_unique<Internals>()) {}
Bitmap::~Bitmap() = default;

int Bitmap::GetWidth() const { return internals_->image ? internals_->image->width : 0; }
int Bitmap::GetHeight() const { return internals_->image ? internals_->image->height : 0; }

}  // namespace Osp::Graphics
