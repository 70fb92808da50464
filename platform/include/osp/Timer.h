// One-shot timers on the application's event loop.
#pragma once

#include <memory>

#include "osp/EventListener.h"
#include "osp/Object.h"
#include "osp/Result.h"

namespace Osp::Base::Runtime {

class Timer;

class ITimerEventListener : public virtual IEventListener {
 public:
  virtual void OnTimerExpired(Timer& timer) = 0;
};

class Timer : public Object {
 public:
  Timer();
  ~Timer() override;
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  result Construct(const ITimerEventListener& listener);
  // Arms the timer: OnTimerExpired comes once, after this many milliseconds.
  // Fails with E_INVALID_STATE while it is armed.
  result Start(int milliseconds);
  // Disarms the timer; harmless when it is not armed.
  result Cancel();

  // Platform-side: what the platform keeps for the timer.
  struct Internals;
  Internals& GetInternals() const { return *internals_; }

 private:
  std::unique_ptr<Internals> internals_;
};

}  // namespace Osp::Base::Runtime
