/*
 * Follows one finger from press to lift. Down picks the target by hit testing, and later moves and
 * the lift go to that same control even outside its bounds. One timer serves the long press, and
 * the last release is remembered to recognise a double press. Down, Move and Up all report through
 * Deliver, which converts screen points to the target's coordinates.
 */
#include "ui/TouchDispatcher.h"

#include <cstdlib>

#include "runtime/Call.h"
#include "runtime/Session.h"
#include "ui/Compositor.h"
#include "ui/ControlInternals.h"

namespace osp::ui {

using Osp::Graphics::Point;
using Osp::Ui::Container;
using Osp::Ui::Control;
using Osp::Ui::TouchEventInfo;
using Osp::Ui::TouchStatus;

namespace {

Control* FindTarget(Control& control, int x, int y) {
  // A hidden control hides its children from touch as well.
  if (!control.GetControlInternals().shown) return nullptr;
  const Point origin = ScreenOrigin(control);
  const auto& b = control.GetBounds();
  // The right and bottom edges are outside: at origin 10 with width 100, x from 10 to 109 hits.
  // Testing before the children clips them to their parent.
  if (x < origin.x || y < origin.y || x >= origin.x + b.width || y >= origin.y + b.height) return nullptr;
  if (auto* container = dynamic_cast<Container*>(&control)) {
    // Later children lie on top, so the search runs from the last one.
    for (int i = container->GetControlCount() - 1; i >= 0; --i) {
      if (Control* hit = FindTarget(*container->GetControl(i), x, y)) return hit;
    }
  }
  // Without listeners the result is null, which lets the caller try the siblings beneath and then
  // the container itself.
  return control.GetControlInternals().touchListeners.empty() ? nullptr : &control;
}

}  // namespace


// The timer callback captures this, so it must not outlive the dispatcher.
TouchDispatcher::~TouchDispatcher() { CancelLongPress(); }

void TouchDispatcher::CancelLongPress() {
  if (longPress_) loop_.Cancel(*longPress_);
  longPress_.reset();
}

void TouchDispatcher::Deliver(Kind kind, Control& target, int x, int y) {
  // Kept in the order of Kind, which is also cast to TouchStatus; a new kind has to fit all three.
  // Kind::Moved is 3 and picks "OnTouchMoved".
  static constexpr const char* kNames[] = {"OnTouchPressed",       "OnTouchLongPressed", "OnTouchReleased",
                                           "OnTouchMoved",         "OnTouchDoublePressed", "OnTouchFocusIn",
                                           "OnTouchFocusOut"};
  const Point origin = ScreenOrigin(target);
  // A finger at (130, 70) on a control with origin (100, 50) is reported as (30, 20).
  const Point local(x - origin.x, y - origin.y);
  const TouchEventInfo info(static_cast<TouchStatus>(kind), Point(start_.x - origin.x, start_.y - origin.y), local);
  const auto index = static_cast<size_t>(kind);
  // Listeners may be added while delivering; walk a copy.
  const auto listeners = target.GetControlInternals().touchListeners;
  for (Osp::Ui::ITouchEventListener* listener : listeners) {
    const runtime::TraceArgs args(runtime::TraceArgs::Name{target.GetClassName()}, local,
                                  runtime::TraceArgs::Name{"TouchEventInfo"});
    runtime::DeliverEvent(std::string("ITouchEventListener::") + kNames[index], args, [&] {
      switch (kind) {
        case Kind::Pressed: listener->OnTouchPressed(target, local, info); break;
        case Kind::LongPressed: listener->OnTouchLongPressed(target, local, info); break;
        case Kind::Released: listener->OnTouchReleased(target, local, info); break;
        case Kind::Moved: listener->OnTouchMoved(target, local, info); break;
        case Kind::DoublePressed: listener->OnTouchDoublePressed(target, local, info); break;
        case Kind::FocusIn: listener->OnTouchFocusIn(target, local, info); break;
        case Kind::FocusOut: listener->OnTouchFocusOut(target, local, info); break;
      }
    });
  }
}

void TouchDispatcher::Down(int x, int y) {
  CancelLongPress();
  Osp::Ui::Controls::Form* form = frame_.GetInternals().current;
  target_ = form ? FindTarget(*form, x, y) : nullptr;
  if (!target_) return;
  start_ = Point(x, y);
  inside_ = true;
  Control* target = target_;
  // The time runs from the last release to this press, limits included: after a release at (50,
  // 50), a press 400 ms later at (66, 34) counts, one at x = 67 does not.
  const bool twice = lastReleased_ == target && loop_.Now() - lastReleaseTime_ <= kDoublePress &&
                     std::abs(x - lastReleasePoint_.x) <= kNear && std::abs(y - lastReleasePoint_.y) <= kNear;
  Deliver(Kind::Pressed, *target, x, y);
  if (twice) {
    lastReleased_ = nullptr;
    Deliver(Kind::DoublePressed, *target, x, y);
  }
  longPress_ = loop_.PostAfter(kLongPress, [this, x, y] {
    // The timer has fired, so its id is dropped before a listener can run.
    longPress_.reset();
    if (target_ && inside_) Deliver(Kind::LongPressed, *target_, x, y);
  });
}

void TouchDispatcher::Move(int x, int y) {
  if (!target_) return;
  const Point origin = ScreenOrigin(*target_);
  const auto& b = target_->GetBounds();
  const bool inside = x >= origin.x && y >= origin.y && x < origin.x + b.width && y < origin.y + b.height;
  // Straying 16 pixels from the press point is tolerated and 17 cancels; moving back does not
  // restart the timer.
  if (std::abs(x - start_.x) > kNear || std::abs(y - start_.y) > kNear) CancelLongPress();
  Deliver(Kind::Moved, *target_, x, y);
  // Focus events mark crossings of the edge. Down sets inside_, so the first one can only be a
  // focus out.
  if (inside != inside_) {
    inside_ = inside;
    Deliver(inside ? Kind::FocusIn : Kind::FocusOut, *target_, x, y);
  }
}

void TouchDispatcher::Up(int x, int y) {
  CancelLongPress();
  if (!target_) return;
  Control* target = target_;
  // Cleared before delivery, so the gesture is already over when the listeners run.
  target_ = nullptr;
  lastReleased_ = target;
  lastReleaseTime_ = loop_.Now();
  lastReleasePoint_ = Point(x, y);
  Deliver(Kind::Released, *target, x, y);
}

}  // namespace osp::ui
