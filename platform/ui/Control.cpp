/*
 * Holds the state common to controls and the two steps that put it on the display. Setters run
 * inside a traced call and write to the Internals record, which layout and touch code read
 * directly. Storing a value repaints nothing: Draw composes the current form and Show presents the
 * last composition, so a change needs both, in that order.
 */
#include "osp/Control.h"

#include "runtime/Call.h"
#include "ui/ControlInternals.h"
#include "ui/Screen.h"

namespace Osp::Ui {

using osp::runtime::Call;
using osp::runtime::TraceArgs;
using osp::runtime::TracedCall;

namespace {

// Builds the trace name from the control's own class name, so a control reporting "Label" logs
// "Label::Draw".
std::string Op(const Control& control, const char* method) {
  return std::string(control.GetClassName()) + "::" + method;
}

}  // namespace

Control::Control() : controlInternals_(std::make_unique<Internals>()) {}
// Defined here because destroying the internals needs their complete type, which the public header
// lacks.
Control::~Control() = default;

result Control::SetShowState(bool show) {
  return TracedCall(Op(*this, "SetShowState"), TraceArgs(show), [&] {
    // Hiding a container also takes its whole subtree out of touch hit testing.
    controlInternals_->shown = show;
    return E_SUCCESS;
  });
}

bool Control::GetShowState() const { return Call(Op(*this, "GetShowState")).ReturnValue(controlInternals_->shown); }

result Control::Draw() {
  return TracedCall(Op(*this, "Draw"), TraceArgs(), [] {
    osp::ui::Screen* screen = osp::ui::Screen::Current();
    // Without a running session, or before it has a screen, there is nothing to compose into.
    if (!screen) return E_INVALID_STATE;
    screen->Compose();
    return E_SUCCESS;
  });
}

result Control::Show() {
  return TracedCall(Op(*this, "Show"), TraceArgs(), [] {
    osp::ui::Screen* screen = osp::ui::Screen::Current();
    if (!screen) return E_INVALID_STATE;
    screen->Present();
    return E_SUCCESS;
  });
}

result Control::SetBackgroundColor(const Graphics::Color& color) {
  return TracedCall(Op(*this, "SetBackgroundColor"), TraceArgs(color), [&] {
    controlInternals_->background = color;
    return E_SUCCESS;
  });
}

Graphics::Color Control::GetBackgroundColor() const { return controlInternals_->background; }

Graphics::Rectangle Control::GetBounds() const { return controlInternals_->bounds; }

result Control::SetBounds(const Graphics::Rectangle& bounds) {
  return TracedCall(Op(*this, "SetBounds"), TraceArgs(bounds), [&] {
    // Zero sizes are accepted; a negative one leaves the old bounds in place.
    if (bounds.width < 0 || bounds.height < 0) return E_INVALID_ARG;
    controlInternals_->bounds = bounds;
    return E_SUCCESS;
  });
}

result Control::AddKeyEventListener(const IKeyEventListener& listener) {
  return TracedCall(Op(*this, "AddKeyEventListener"), TraceArgs(TraceArgs::Name{"IKeyEventListener"}), [&] {
    controlInternals_->keyListeners.push_back(const_cast<IKeyEventListener*>(&listener));
    return E_SUCCESS;
  });
}

result Control::AddTouchEventListener(const ITouchEventListener& listener) {
  return TracedCall(Op(*this, "AddTouchEventListener"), TraceArgs(TraceArgs::Name{"ITouchEventListener"}), [&] {
    // The raw pointer is borrowed, so the listener must outlive its use here. One added twice is
    // called twice per event.
    controlInternals_->touchListeners.push_back(const_cast<ITouchEventListener*>(&listener));
    return E_SUCCESS;
  });
}

Container* Control::GetParent() const { return controlInternals_->parent; }

}  // namespace Osp::Ui
