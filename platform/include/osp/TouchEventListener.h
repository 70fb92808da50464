// Touches, and the listener a control tells of them.
#pragma once

#include "osp/EventListener.h"
#include "osp/Graphics.h"

namespace Osp::Ui {

// The callbacks take Control by reference, so a declaration is enough here; a listener that calls
// methods on the source needs the full class.
class Control;

enum TouchStatus { TOUCH_PRESSED, TOUCH_LONG_PRESSED, TOUCH_RELEASED, TOUCH_MOVED, TOUCH_DOUBLE_PRESSED, TOUCH_FOCUS_IN, TOUCH_FOCUS_OUT };

// A snapshot of one touch: the status and both points are set in the constructor, have no setters,
// and are handed out by value.
class TouchEventInfo {
 public:
  TouchEventInfo(TouchStatus status, Graphics::Point start, Graphics::Point current)
      : status_(status), start_(start), current_(current) {}
  TouchStatus GetTouchStatus() const { return status_; }
  Graphics::Point GetStartPosition() const { return start_; }
  Graphics::Point GetCurrentPosition() const { return current_; }
  // The id is 0 for all touches, so it cannot tell two fingers apart.
  unsigned long GetPointId() const { return 0; }

 private:
  TouchStatus status_;
  Graphics::Point start_;
  Graphics::Point current_;
};

// Its seven callbacks match the seven TouchStatus values, in the same order. All are pure, so a
// listener must define even those it ignores, and a new status would need a new callback in each
// implementer.
class ITouchEventListener : public virtual Base::Runtime::IEventListener {
 public:
  virtual void OnTouchPressed(const Control& source, const Graphics::Point& currentPosition, const TouchEventInfo& touchInfo) = 0;
  virtual void OnTouchLongPressed(const Control& source, const Graphics::Point& currentPosition, const TouchEventInfo& touchInfo) = 0;
  virtual void OnTouchReleased(const Control& source, const Graphics::Point& currentPosition, const TouchEventInfo& touchInfo) = 0;
  virtual void OnTouchMoved(const Control& source, const Graphics::Point& currentPosition, const TouchEventInfo& touchInfo) = 0;
  virtual void OnTouchDoublePressed(const Control& source, const Graphics::Point& currentPosition, const TouchEventInfo& touchInfo) = 0;
  virtual void OnTouchFocusIn(const Control& source, const Graphics::Point& currentPosition, const TouchEventInfo& touchInfo) = 0;
  virtual void OnTouchFocusOut(const Control& source, const Graphics::Point& currentPosition, const TouchEventInfo& touchInfo) = 0;
};

}  // namespace Osp::Ui
