#include "osp/Controls.h"
#include "runtime/Session.h"
#include "runtime/Host.h"

namespace Osp::Ui::Controls {

using osp::runtime::InjectedFault;
using osp::runtime::TraceArgs;
using osp::runtime::TraceResult;

namespace {

Graphics::Rectangle ClientArea(Orientation orientation) {
  const bool landscape = orientation == ORIENTATION_LANDSCAPE || orientation == ORIENTATION_LANDSCAPE_REVERSE;
  return landscape ? Graphics::Rectangle(0, 0, osp::runtime::kScreenWidth, osp::runtime::kScreenHeight)
                   : Graphics::Rectangle(0, 0, osp::runtime::kScreenHeight, osp::runtime::kScreenWidth);
}

}  // namespace

Form::Form() = default;
Form::~Form() = default;

result Form::Construct(unsigned long formStyle) {
  const TraceArgs args(formStyle);
  if (auto fault = InjectedFault("Form::Construct")) return TraceResult("Form::Construct", args, *fault);
  if (IsConstructed()) return TraceResult("Form::Construct", args, E_INVALID_STATE);
  MarkConstructed(ClientArea(orientation_));
  return TraceResult("Form::Construct", args, E_SUCCESS);
}

result Form::SetOrientation(Orientation orientation) {
  const TraceArgs args(static_cast<int>(orientation));
  if (auto fault = InjectedFault("Form::SetOrientation")) return TraceResult("Form::SetOrientation", args, *fault);
  if (orientation < ORIENTATION_PORTRAIT || orientation > ORIENTATION_AUTOMATIC) {
    return TraceResult("Form::SetOrientation", args, E_INVALID_ARG);
  }
  orientation_ = orientation;
  // The display is a landscape screen; automatic means landscape here.
  if (orientation_ == ORIENTATION_AUTOMATIC) orientation_ = ORIENTATION_LANDSCAPE;
  MarkConstructed(ClientArea(orientation_));
  return TraceResult("Form::SetOrientation", args, E_SUCCESS);
}

result Form::OnInitializing() { return E_SUCCESS; }
result Form::OnTerminating() { return E_SUCCESS; }

Label::Label() = default;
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
  if (!bitmap.GetImage()) return TraceResult("Label::SetBackgroundBitmap", args, E_INVALID_ARG);
  image_ = bitmap.GetImage();
  return TraceResult("Label::SetBackgroundBitmap", args, E_SUCCESS);
}

Panel::Panel() = default;
Panel::~Panel() = default;

result Panel::Construct(const Graphics::Rectangle& rect, GroupStyle groupStyle) {
  const TraceArgs args(rect, static_cast<int>(groupStyle));
  if (auto fault = InjectedFault("Panel::Construct")) return TraceResult("Panel::Construct", args, *fault);
  if (IsConstructed()) return TraceResult("Panel::Construct", args, E_INVALID_STATE);
  if (rect.width < 0 || rect.height < 0) return TraceResult("Panel::Construct", args, E_INVALID_ARG);
  MarkConstructed(rect);
  return TraceResult("Panel::Construct", args, E_SUCCESS);
}

}  // namespace Osp::Ui::Controls
