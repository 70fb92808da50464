#include "FuzzLimits.h"

extern "C" {
#include <libavutil/mem.h>
}

namespace mimlow::fuzz {

void CapFfmpegAllocations() {
  static const bool capped = [] {
    av_max_alloc(std::size_t{8} << 20);
    return true;
  }();
  (void)capped;
}

}  // namespace mimlow::fuzz

// Every input sets up and tears down decoders whose contexts are hundreds of
// kilobytes. By default AddressSanitizer gives the shadow of such a block back
// to the kernel on every free and takes page faults to touch it again; with
// many fuzzing jobs those faults contend in the kernel. Clearing it in place
// is the same check, cheaper.
extern "C" const char* __asan_default_options() { return "clear_shadow_mmap_threshold=67108864"; }
