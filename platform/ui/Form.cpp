#include "osp/Form.h"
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

}  // namespace Osp::Ui::Controls
