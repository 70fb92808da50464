/*
 * A form is a top-level container whose size follows from its orientation, not from a caller's
 * rectangle. Construct and SetOrientation both derive the bounds through ClientArea.
 */
#include "osp/Form.h"
#include "runtime/Call.h"
#include "runtime/Host.h"
#include "ui/ControlInternals.h"

namespace Osp::Ui::Controls {

using osp::runtime::TraceArgs;
using osp::runtime::TracedCall;

namespace {

// Swaps the screen's sides for the portrait orientations: on a 400 x 240 screen, landscape gives
// 400 x 240 and portrait gives 240 x 400.
Graphics::Rectangle ClientArea(Orientation orientation) {
  const bool landscape = orientation == ORIENTATION_LANDSCAPE || orientation == ORIENTATION_LANDSCAPE_REVERSE;
  return landscape ? Graphics::Rectangle(0, 0, osp::runtime::kScreenWidth, osp::runtime::kScreenHeight)
                   : Graphics::Rectangle(0, 0, osp::runtime::kScreenHeight, osp::runtime::kScreenWidth);
}

}  // namespace

Form::Form() = default;
Form::~Form() = default;

result Form::Construct(unsigned long formStyle) {
  return TracedCall("Form::Construct", TraceArgs(formStyle), [&] {
    if (GetControlInternals().constructed) return E_INVALID_STATE;
    GetControlInternals().MarkConstructed(ClientArea(orientation_));
    return E_SUCCESS;
  });
}

result Form::SetOrientation(Orientation orientation) {
  return TracedCall("Form::SetOrientation", TraceArgs(static_cast<int>(orientation)), [&] {
    // A range check, so it relies on portrait being the lowest enumerator and automatic the
    // highest.
    if (orientation < ORIENTATION_PORTRAIT || orientation > ORIENTATION_AUTOMATIC) return E_INVALID_ARG;
    orientation_ = orientation;
    // The display is a landscape screen; automatic means landscape here.
    if (orientation_ == ORIENTATION_AUTOMATIC) orientation_ = ORIENTATION_LANDSCAPE;
    GetControlInternals().MarkConstructed(ClientArea(orientation_));
    return E_SUCCESS;
  });
}

// Default hook that does nothing; the frame calls it while the form is being added.
result Form::OnInitializing() { return E_SUCCESS; }
result Form::OnTerminating() { return E_SUCCESS; }

}  // namespace Osp::Ui::Controls
