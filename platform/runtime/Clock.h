// Time since the session started: real on the desktop, virtual when headless.
#pragma once

#include <chrono>
#include <cmath>
#include <string>

namespace osp::runtime {

using Duration = std::chrono::nanoseconds;
using Time = std::chrono::nanoseconds;  // since the session started

// `seconds` as a time or a duration, to the nearest nanosecond.
inline Time FromSeconds(double seconds) { return Time(std::llround(seconds * 1e9)); }

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Time Now() const = 0;
  // Milliseconds on the platform tick counter the application sees.
  virtual long long Ticks() const = 0;
  // False on a virtual clock: devices then work in order on the event
  // thread, so that a run is repeatable.
  virtual bool IsRealTime() const = 0;
};

class RealClock final : public Clock {
 public:
  RealClock();
  Time Now() const override;
  long long Ticks() const override;
  bool IsRealTime() const override { return true; }
  // The steady-clock instant of a session time, for timed waits.
  std::chrono::steady_clock::time_point ToSteady(Time t) const { return start_ + t; }

 private:
  std::chrono::steady_clock::time_point start_;
};

// Moves only when told to; the tick counter starts at a chosen origin so a
// run is repeatable.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(long long tickOrigin = 0) : tickOrigin_(tickOrigin) {}
  Time Now() const override { return now_; }
  long long Ticks() const override;
  bool IsRealTime() const override { return false; }
  void AdvanceTo(Time t) {
    if (t > now_) now_ = t;
  }

 private:
  Time now_{0};
  long long tickOrigin_;
};

// Seconds with three decimals, as logs and traces show time.
std::string FormatSeconds(Time t);

}  // namespace osp::runtime
