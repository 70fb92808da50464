#include "osp/OverlayPanel.h"
#include "runtime/Session.h"
#include "ui/ControlInternals.h"

namespace Osp::Ui::Controls {

using osp::runtime::InjectedFault;
using osp::runtime::TraceArgs;
using osp::runtime::TraceResult;

OverlayPanel::OverlayPanel()
    : internals_(std::make_unique<Internals>(Internals{osp::ui::VideoSurface::Create(*this)})) {}
OverlayPanel::~OverlayPanel() = default;

result OverlayPanel::Construct(const Graphics::Rectangle& rect) {
  const TraceArgs args(rect);
  if (auto fault = InjectedFault("OverlayPanel::Construct")) return TraceResult("OverlayPanel::Construct", args, *fault);
  if (IsConstructed()) return TraceResult("OverlayPanel::Construct", args, E_INVALID_STATE);
  if (rect.width <= 0 || rect.height <= 0) return TraceResult("OverlayPanel::Construct", args, E_INVALID_ARG);
  MarkConstructed(rect);
  return TraceResult("OverlayPanel::Construct", args, E_SUCCESS);
}

result OverlayPanel::GetBackgroundBufferInfo(Graphics::BufferInfo& info) const {
  const TraceArgs args(TraceArgs::Name{"BufferInfo"});
  if (auto fault = InjectedFault("OverlayPanel::GetBackgroundBufferInfo")) {
    return TraceResult("OverlayPanel::GetBackgroundBufferInfo", args, *fault);
  }
  if (!IsConstructed()) return TraceResult("OverlayPanel::GetBackgroundBufferInfo", args, E_INVALID_STATE);
  internals_->surface->Describe(info, GetBounds().width, GetBounds().height);
  return TraceResult("OverlayPanel::GetBackgroundBufferInfo", args, E_SUCCESS);
}

result OverlayPanel::SetRendererAspectRatio(bool keepAspectRatio) {
  const TraceArgs args(keepAspectRatio);
  if (auto fault = InjectedFault("OverlayPanel::SetRendererAspectRatio")) {
    return TraceResult("OverlayPanel::SetRendererAspectRatio", args, *fault);
  }
  internals_->surface->SetKeepAspectRatio(keepAspectRatio);
  return TraceResult("OverlayPanel::SetRendererAspectRatio", args, E_SUCCESS);
}

}  // namespace Osp::Ui::Controls
