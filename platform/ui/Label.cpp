#include "osp/Label.h"
#include "graphics/BitmapInternals.h"
#include "runtime/Session.h"
#include "ui/ControlInternals.h"

namespace Osp::Ui::Controls {

using osp::runtime::InjectedFault;
using osp::runtime::TraceArgs;
using osp::runtime::TraceResult;

Label::Label() : internals_(std::make_unique<Internals>()) {}
Label::~Label() = default;

result Label::Construct(const Graphics::Rectangle& rect, const Base::String& text) {
  const TraceArgs args(rect, text);
  if (auto fault = InjectedFault("Label::Construct")) return TraceResult("Label::Construct", args, *fault);
  if (IsConstructed()) return TraceResult("Label::Construct", args, E_INVALID_STATE);
  if (rect.width < 0 || rect.height < 0) return TraceResult("Label::Construct", args, E_INVALID_ARG);
  MarkConstructed(rect);
  text_ = text;
  return TraceResult("Label::Construct", args, E_SUCCESS);
}

result Label::SetBackgroundBitmap(const Graphics::Bitmap& bitmap) {
  const TraceArgs args(TraceArgs::Name{"Bitmap"});
  if (auto fault = InjectedFault("Label::SetBackgroundBitmap")) {
    return TraceResult("Label::SetBackgroundBitmap", args, *fault);
  }
  const auto& image = bitmap.GetInternals().image;
  if (!image) return TraceResult("Label::SetBackgroundBitmap", args, E_INVALID_ARG);
  internals_->image = image;
  return TraceResult("Label::SetBackgroundBitmap", args, E_SUCCESS);
}

}  // namespace Osp::Ui::Controls
