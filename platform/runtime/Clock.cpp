/*
 * Gives session time, millisecond ticks and their text form for the real and the virtual clock.
 */
#include "runtime/Clock.h"

#include <cstdio>
#include <string>

namespace osp::runtime {

RealClock::RealClock() : start_(std::chrono::steady_clock::now()) {}

Time RealClock::Now() const { return std::chrono::steady_clock::now() - start_; }

long long RealClock::Ticks() const {
  using namespace std::chrono;
  // Read from the system clock, so ticks can jump when the system time is set, while Now() cannot.
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

long long VirtualClock::Ticks() const {
  return tickOrigin_ + std::chrono::duration_cast<std::chrono::milliseconds>(now_).count();
}

std::string FormatSeconds(Time t) {
  // Cuts off below a millisecond: 1.2349 s becomes 1234 ms and prints as "1.234".
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(t).count();
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%03lld", ms / 1000, ms % 1000);
  return text;
}

}  // namespace osp::runtime
