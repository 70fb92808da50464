#include "osp/Frame.h"
#include "runtime/Host.h"
#include "runtime/Session.h"
#include "ui/ControlInternals.h"

namespace Osp::Ui::Controls {

using osp::runtime::InjectedFault;
using osp::runtime::TraceArgs;
using osp::runtime::TraceResult;

Frame::Frame() : internals_(std::make_unique<Internals>()) {}
Frame::~Frame() = default;

result Frame::Construct() {
  if (IsConstructed()) return E_INVALID_STATE;
  MarkConstructed(Graphics::Rectangle(0, 0, osp::runtime::kScreenWidth, osp::runtime::kScreenHeight));
  return E_SUCCESS;
}

void Frame::OnControlAdded(Control& control) {
  // A form learns it has been added before AddControl returns.
  if (auto* form = dynamic_cast<Form*>(&control)) {
    osp::runtime::TraceEvent("Form::OnInitializing", TraceArgs());
    form->OnInitializing();
  }
}

result Frame::SetCurrentForm(const Form& form) {
  const TraceArgs args(TraceArgs::Name{"Form"});
  if (auto fault = InjectedFault("Frame::SetCurrentForm")) return TraceResult("Frame::SetCurrentForm", args, *fault);
  if (form.GetParent() != this) return TraceResult("Frame::SetCurrentForm", args, E_INVALID_ARG);
  internals_->current = const_cast<Form*>(&form);
  return TraceResult("Frame::SetCurrentForm", args, E_SUCCESS);
}

Form* Frame::GetCurrentForm() const {
  osp::runtime::TraceNamed("Frame::GetCurrentForm", TraceArgs(), internals_->current ? "Form" : "null");
  return internals_->current;
}

}  // namespace Osp::Ui::Controls
