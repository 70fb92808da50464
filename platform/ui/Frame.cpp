/*
 * The root container: it covers the whole screen and records which of its forms is current. A form
 * must be added before it can be made current, and layout and touch dispatch then start from that
 * pointer.
 */
#include "osp/Frame.h"
#include "runtime/Call.h"
#include "runtime/Host.h"
#include "ui/ControlInternals.h"

namespace Osp::Ui::Controls {

using osp::runtime::TraceArgs;

Frame::Frame() : internals_(std::make_unique<Internals>()) {}
Frame::~Frame() = default;

result Frame::Construct() {
  if (GetControlInternals().constructed) return E_INVALID_STATE;
  GetControlInternals().MarkConstructed(Graphics::Rectangle(0, 0, osp::runtime::kScreenWidth, osp::runtime::kScreenHeight));
  return E_SUCCESS;
}

void Frame::OnControlAdded(Control& control) {
  // A form learns it has been added before AddControl returns.
  if (auto* form = dynamic_cast<Form*>(&control)) {
    osp::runtime::DeliverEvent("Form::OnInitializing", TraceArgs(), [form] { form->OnInitializing(); });
  }
}

result Frame::SetCurrentForm(const Form& form) {
  return osp::runtime::TracedCall("Frame::SetCurrentForm", TraceArgs(TraceArgs::Name{"Form"}), [&] {
    // Being a direct child means the frame owns the form, which keeps the borrowed pointer below
    // valid.
    if (form.GetParent() != this) return E_INVALID_ARG;
    // Switching draws nothing; the next composition and the next finger down pick up the new form.
    internals_->current = const_cast<Form*>(&form);
    return E_SUCCESS;
  });
}

Form* Frame::GetCurrentForm() const { return osp::runtime::Call("Frame::GetCurrentForm").ReturnObject(internals_->current, "Form"); }

}  // namespace Osp::Ui::Controls
