// The system clock as the application sees it.
#pragma once

#include "osp/Result.h"

namespace Osp::System {

class SystemTime {
 public:
  // Milliseconds on the platform's tick counter.
  static result GetTicks(long long& ticks);
};

}  // namespace Osp::System
