#include "FuzzLimits.h"

extern "C" {
#include <libavutil/mem.h>
}

namespace mimlow::fuzz {

void CapFfmpegAllocations() {
  static const bool capped = [] {
    av_max_alloc(std::size_t{64} << 20);
    return true;
  }();
  (void)capped;
}

}  // namespace mimlow::fuzz
