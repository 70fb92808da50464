// Keys, and the listener a control tells of their presses.
#pragma once

#include "osp/EventListener.h"

namespace Osp::Ui {

// Declared rather than included, because osp/Control.h itself includes this header.
class Control;

// Values count up from 0 and the digits are adjacent, so KEY_0 + 7 equals KEY_7 (7 + 7 = 14).
// KEY_MAX must stay last to bound the range.
enum KeyCode {
  KEY_INVALID = 0,
  KEY_SIDE_UP,
  KEY_SIDE_DOWN,
  KEY_OK,
  KEY_CLEAR,
  KEY_CAMERA,
  KEY_SWITCH,
  KEY_0,
  KEY_1,
  KEY_2,
  KEY_3,
  KEY_4,
  KEY_5,
  KEY_6,
  KEY_7,
  KEY_8,
  KEY_9,
  KEY_ASTERISK,
  KEY_SHARP,
  KEY_LEFT,
  KEY_UP,
  KEY_DOWN,
  KEY_RIGHT,
  KEY_ENTER,
  KEY_BACKSPACE,
  KEY_SPACE,
  KEY_END,
  KEY_POWER_HOLD,
  KEY_MAX,
};

class IKeyEventListener : public virtual Base::Runtime::IEventListener {
 public:
  virtual void OnKeyPressed(const Control& source, KeyCode keyCode) = 0;
  virtual void OnKeyReleased(const Control& source, KeyCode keyCode) = 0;
  virtual void OnKeyLongPressed(const Control& source, KeyCode keyCode) = 0;
};

}  // namespace Osp::Ui
