/*
 * A plain rectangular container: Construct gives it its bounds once, and children come through the
 * inherited container calls.
 */
#include "osp/Panel.h"
#include "runtime/Call.h"
#include "ui/ControlInternals.h"

namespace Osp::Ui::Controls {

using osp::runtime::TraceArgs;
using osp::runtime::TracedCall;

Panel::Panel() = default;
Panel::~Panel() = default;

result Panel::Construct(const Graphics::Rectangle& rect, GroupStyle groupStyle) {
  return TracedCall("Panel::Construct", TraceArgs(rect, static_cast<int>(groupStyle)), [&] {
    if (GetControlInternals().constructed) return E_INVALID_STATE;
    // An empty rectangle is allowed, though no touch can then hit the panel or its children.
    if (rect.width < 0 || rect.height < 0) return E_INVALID_ARG;
    GetControlInternals().MarkConstructed(rect);
    return E_SUCCESS;
  });
}

}  // namespace Osp::Ui::Controls
