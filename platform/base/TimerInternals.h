#pragma once
// What the platform keeps for a timer: its listener and, while it is armed,
// the run it is armed in and its place on that run's loop.

#include <cstdint>

#include "osp/Timer.h"
#include "runtime/EventLoop.h"
#include "runtime/Session.h"

namespace Osp::Base::Runtime {

struct Timer::Internals {
  ITimerEventListener* listener = nullptr;
  bool armed = false;
  std::uint64_t run = 0;  // the session's serial: a later run's loop may reuse the id
  osp::runtime::EventLoop::TimerId scheduled = 0;

  // An expiry due on a run that has ended never comes.
  bool IsArmed() const { return armed && osp::runtime::Session::IsCurrent(run); }
  void Disarm() {
    if (IsArmed()) osp::runtime::Session::Current()->Loop().Cancel(scheduled);
    armed = false;
  }
};

}  // namespace Osp::Base::Runtime
