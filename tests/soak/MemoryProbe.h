// What the process holds: its resident set, and the heap bytes in use (from
// the sanitizer's allocator when there is one, else from malloc).
#pragma once

#include <cstdint>

namespace mimlow::soak {

struct MemorySample {
  std::uint64_t rssBytes = 0;
  std::uint64_t heapBytes = 0;
};

MemorySample SampleMemory();

// Under AddressSanitizer the resident set is mostly the sanitizer's own
// quarantine and shadow, which fill up over a long run; only the heap in use
// then says what the program holds.
bool ResidentSetTracksTheProgram();

}  // namespace mimlow::soak
