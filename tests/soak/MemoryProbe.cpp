/*
 * Reads the process's memory use from the kernel and from the allocator in force, which is chosen
 * at compile time between AddressSanitizer's own count and glibc's.
 */
#include "MemoryProbe.h"

#include <malloc.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIMLOW_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MIMLOW_ASAN 1
#endif
#ifdef MIMLOW_ASAN
// From the sanitizer's runtime: the heap bytes handed out and not yet freed.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace mimlow::soak {

MemorySample SampleMemory() {
  MemorySample sample;
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  // statm counts in pages and resident is its second field; if the read fails, rssBytes stays 0.
  if (statm >> size >> resident) sample.rssBytes = resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
#ifdef MIMLOW_ASAN
  sample.heapBytes = __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  // Blocks malloc maps separately are in hblkhd and not in uordblks, so the sum needs both.
  sample.heapBytes = info.uordblks + info.hblkhd;
#endif
  return sample;
}

bool ResidentSetTracksTheProgram() {
#ifdef MIMLOW_ASAN
  return false;
#else
  return true;
#endif
}

}  // namespace mimlow::soak
