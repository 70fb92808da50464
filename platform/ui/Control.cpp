#include "osp/Control.h"

#include "runtime/Call.h"
#include "ui/Screen.h"

namespace Osp::Ui {

using osp::runtime::Call;
using osp::runtime::TraceArgs;
using osp::runtime::TracedCall;

namespace {

std::string Op(const Control& control, const char* method) {
  return std::string(control.GetClassName()) + "::" + method;
}

}  // namespace

Control::Control() = default;
Control::~Control() = default;

void Control::MarkConstructed(const Graphics::Rectangle& bounds) {
  constructed_ = true;
  bounds_ = bounds;
}

result Control::SetShowState(bool show) {
  return TracedCall(Op(*this, "SetShowState"), TraceArgs(show), [&] {
    shown_ = show;
    return E_SUCCESS;
  });
}

bool Control::GetShowState() const { return Call(Op(*this, "GetShowState")).ReturnValue(shown_); }

result Control::Draw() {
  return TracedCall(Op(*this, "Draw"), TraceArgs(), [] {
    osp::ui::Screen* screen = osp::ui::Screen::Current();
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
    background_ = color;
    return E_SUCCESS;
  });
}

Graphics::Color Control::GetBackgroundColor() const { return background_; }

Graphics::Rectangle Control::GetBounds() const { return bounds_; }

result Control::SetBounds(const Graphics::Rectangle& bounds) {
  return TracedCall(Op(*this, "SetBounds"), TraceArgs(bounds), [&] {
    if (bounds.width < 0 || bounds.height < 0) return E_INVALID_ARG;
    bounds_ = bounds;
    return E_SUCCESS;
  });
}

result Control::AddKeyEventListener(const IKeyEventListener& listener) {
  return TracedCall(Op(*this, "AddKeyEventListener"), TraceArgs(TraceArgs::Name{"IKeyEventListener"}), [&] {
    keyListeners_.push_back(const_cast<IKeyEventListener*>(&listener));
    return E_SUCCESS;
  });
}

result Control::AddTouchEventListener(const ITouchEventListener& listener) {
  return TracedCall(Op(*this, "AddTouchEventListener"), TraceArgs(TraceArgs::Name{"ITouchEventListener"}), [&] {
    touchListeners_.push_back(const_cast<ITouchEventListener*>(&listener));
    return E_SUCCESS;
  });
}

Container* Control::GetParent() const { return parent_; }

}  // namespace Osp::Ui
