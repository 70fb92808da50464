/*
 * A control with text and an optional background picture; Construct sets its bounds and text once,
 * and the picture can be replaced at any time.
 */
#include "osp/Label.h"
#include "graphics/BitmapInternals.h"
#include "runtime/Call.h"
#include "ui/ControlInternals.h"

namespace Osp::Ui::Controls {

using osp::runtime::TraceArgs;
using osp::runtime::TracedCall;

Label::Label() : internals_(std::make_unique<Internals>()) {}
Label::~Label() = default;

result Label::Construct(const Graphics::Rectangle& rect, const Base::String& text) {
  return TracedCall("Label::Construct", TraceArgs(rect, text), [&] {
    if (GetControlInternals().constructed) return E_INVALID_STATE;
    // Checked before anything is stored, so a refused label can still be constructed later.
    if (rect.width < 0 || rect.height < 0) return E_INVALID_ARG;
    GetControlInternals().MarkConstructed(rect);
    text_ = text;
    return E_SUCCESS;
  });
}

result Label::SetBackgroundBitmap(const Graphics::Bitmap& bitmap) {
  return TracedCall("Label::SetBackgroundBitmap", TraceArgs(TraceArgs::Name{"Bitmap"}), [&] {
    const auto& image = bitmap.GetInternals().image;
    if (!image) return E_INVALID_ARG;
    // The image is shared, so it stays alive if the bitmap goes away.
    internals_->image = image;
    return E_SUCCESS;
  });
}

}  // namespace Osp::Ui::Controls
