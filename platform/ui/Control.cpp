#include "osp/Controls.h"

#include "runtime/Session.h"
#include "ui/Screen.h"

namespace Osp::Ui {

using osp::runtime::InjectedFault;
using osp::runtime::TraceArgs;
using osp::runtime::TraceResult;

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
  const TraceArgs args(show);
  if (auto fault = InjectedFault(Op(*this, "SetShowState"))) return TraceResult(Op(*this, "SetShowState"), args, *fault);
  shown_ = show;
  return TraceResult(Op(*this, "SetShowState"), args, E_SUCCESS);
}

bool Control::GetShowState() const {
  return osp::runtime::TraceValue(Op(*this, "GetShowState"), TraceArgs(), shown_);
}

result Control::Draw() {
  const TraceArgs args;
  if (auto fault = InjectedFault(Op(*this, "Draw"))) return TraceResult(Op(*this, "Draw"), args, *fault);
  osp::ui::Screen* screen = osp::ui::Screen::Current();
  if (!screen) return TraceResult(Op(*this, "Draw"), args, E_INVALID_STATE);
  screen->Compose();
  return TraceResult(Op(*this, "Draw"), args, E_SUCCESS);
}

result Control::Show() {
  const TraceArgs args;
  if (auto fault = InjectedFault(Op(*this, "Show"))) return TraceResult(Op(*this, "Show"), args, *fault);
  osp::ui::Screen* screen = osp::ui::Screen::Current();
  if (!screen) return TraceResult(Op(*this, "Show"), args, E_INVALID_STATE);
  screen->Present();
  return TraceResult(Op(*this, "Show"), args, E_SUCCESS);
}

result Control::SetBackgroundColor(const Graphics::Color& color) {
  const TraceArgs args(color);
  if (auto fault = InjectedFault(Op(*this, "SetBackgroundColor"))) {
    return TraceResult(Op(*this, "SetBackgroundColor"), args, *fault);
  }
  background_ = color;
  return TraceResult(Op(*this, "SetBackgroundColor"), args, E_SUCCESS);
}

Graphics::Color Control::GetBackgroundColor() const { return background_; }

Graphics::Rectangle Control::GetBounds() const { return bounds_; }

result Control::SetBounds(const Graphics::Rectangle& bounds) {
  const TraceArgs args(bounds);
  if (bounds.width < 0 || bounds.height < 0) return TraceResult(Op(*this, "SetBounds"), args, E_INVALID_ARG);
  bounds_ = bounds;
  return TraceResult(Op(*this, "SetBounds"), args, E_SUCCESS);
}

result Control::AddKeyEventListener(const IKeyEventListener& listener) {
  const TraceArgs args(TraceArgs::Name{"IKeyEventListener"});
  keyListeners_.push_back(const_cast<IKeyEventListener*>(&listener));
  return TraceResult(Op(*this, "AddKeyEventListener"), args, E_SUCCESS);
}

result Control::AddTouchEventListener(const ITouchEventListener& listener) {
  const TraceArgs args(TraceArgs::Name{"ITouchEventListener"});
  touchListeners_.push_back(const_cast<ITouchEventListener*>(&listener));
  return TraceResult(Op(*this, "AddTouchEventListener"), args, E_SUCCESS);
}

Container* Control::GetParent() const { return parent_; }

Container::~Container() = default;

result Container::AddControl(const Control& control) {
  const TraceArgs args(TraceArgs::Name{control.GetClassName()});
  const std::string op = Op(*this, "AddControl");
  if (auto fault = InjectedFault(op)) return TraceResult(op, args, *fault);
  auto& child = const_cast<Control&>(control);
  if (&child == this || child.parent_ != nullptr) return TraceResult(op, args, E_INVALID_ARG);
  child.parent_ = this;
  children_.emplace_back(&child);
  OnControlAdded(child);
  return TraceResult(op, args, E_SUCCESS);
}

int Container::GetControlCount() const { return static_cast<int>(children_.size()); }

Control* Container::GetControl(int index) const {
  if (index < 0 || index >= GetControlCount()) return nullptr;
  return children_[static_cast<size_t>(index)].get();
}

}  // namespace Osp::Ui
