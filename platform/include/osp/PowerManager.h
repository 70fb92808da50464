// Screen power events.
#pragma once

#include "osp/EventListener.h"
#include "osp/Result.h"

namespace Osp::System {

enum BatteryLevel {
  BATTERY_FULL,
  BATTERY_HIGH,
  BATTERY_LOW,
  BATTERY_CRITICAL,
  BATTERY_EMPTY,
};

// Both callbacks are pure, so a listener has to handle on and off alike. The virtual base stays
// single when a class implements further listener interfaces.
class IScreenEventListener : public virtual Base::Runtime::IEventListener {
 public:
  virtual void OnScreenOn() = 0;
  virtual void OnScreenOff() = 0;
};

class PowerManager {
 public:
  static result SetScreenEventListener(const IScreenEventListener& listener);
};

}  // namespace Osp::System
