/*
 * A panel that shows video through a surface it shares with players. The surface exists from the
 * constructor on, but its buffer description is available after Construct, when the panel has a
 * size.
 */
#include "osp/OverlayPanel.h"
#include "runtime/Call.h"
#include "ui/ControlInternals.h"

namespace Osp::Ui::Controls {

using osp::runtime::TraceArgs;
using osp::runtime::TracedCall;

OverlayPanel::OverlayPanel()
    : internals_(std::make_unique<Internals>(Internals{osp::ui::VideoSurface::Create(*this)})) {}
OverlayPanel::~OverlayPanel() = default;

result OverlayPanel::Construct(const Graphics::Rectangle& rect) {
  return TracedCall("OverlayPanel::Construct", TraceArgs(rect), [&] {
    if (GetControlInternals().constructed) return E_INVALID_STATE;
    // Zero is refused too, because the size becomes the width, height and pitch of the described
    // buffer.
    if (rect.width <= 0 || rect.height <= 0) return E_INVALID_ARG;
    GetControlInternals().MarkConstructed(rect);
    return E_SUCCESS;
  });
}

result OverlayPanel::GetBackgroundBufferInfo(Graphics::BufferInfo& info) const {
  return TracedCall("OverlayPanel::GetBackgroundBufferInfo", TraceArgs(TraceArgs::Name{"BufferInfo"}), [&] {
    if (!GetControlInternals().constructed) return E_INVALID_STATE;
    // The size is read from the bounds at each call, so a description taken before SetBounds keeps
    // the old one.
    internals_->surface->Describe(info, GetBounds().width, GetBounds().height);
    return E_SUCCESS;
  });
}

result OverlayPanel::SetRendererAspectRatio(bool keepAspectRatio) {
  return TracedCall("OverlayPanel::SetRendererAspectRatio", TraceArgs(keepAspectRatio), [&] {
    internals_->surface->SetKeepAspectRatio(keepAspectRatio);
    return E_SUCCESS;
  });
}

}  // namespace Osp::Ui::Controls
