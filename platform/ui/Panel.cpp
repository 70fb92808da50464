#include "osp/Panel.h"
#include "runtime/Session.h"

namespace Osp::Ui::Controls {

using osp::runtime::InjectedFault;
using osp::runtime::TraceArgs;
using osp::runtime::TraceResult;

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
