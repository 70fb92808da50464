/*
 * Builds the control tree: adding a child sets its parent pointer and stores it in the list that
 * owns it, and lookups hand out borrowed pointers by insertion index.
 */
#include "osp/Container.h"

#include <string>

#include "runtime/Call.h"
#include "ui/ControlInternals.h"

namespace Osp::Ui {

using osp::runtime::TraceArgs;
using osp::runtime::TracedCall;

Container::~Container() = default;

result Container::AddControl(const Control& control) {
  const std::string op = std::string(GetClassName()) + "::AddControl";
  return TracedCall(op, TraceArgs(TraceArgs::Name{control.GetClassName()}), [&] {
    auto& child = const_cast<Control&>(control);
    Control::Internals& state = child.GetControlInternals();
    // A control that already has a parent is refused, so adding the same child twice fails the
    // second time instead of giving it two owners.
    if (&child == this || state.parent != nullptr) return E_INVALID_ARG;
    state.parent = this;
    children_.emplace_back(&child);
    // Called after linking and storing, so an override already sees the parent and the new count.
    OnControlAdded(child);
    return E_SUCCESS;
  });
}

int Container::GetControlCount() const { return static_cast<int>(children_.size()); }

Control* Container::GetControl(int index) const {
  if (index < 0 || index >= GetControlCount()) return nullptr;
  return children_[static_cast<size_t>(index)].get();
}

}  // namespace Osp::Ui
