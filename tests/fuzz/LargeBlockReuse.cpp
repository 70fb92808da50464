// Large blocks kept from one fuzz input to the next.
//
// Every input opens decoders whose contexts are hundreds of kilobytes (H.264
// 765 KB, AAC 548 KB). AddressSanitizer maps each block of 128 KiB or more
// afresh and unmaps it when freed, so each input paid a page fault for every
// 4 KiB of them, and half of a media target's time went to the kernel. Here
// aligned allocations of that size (FFmpeg's av_malloc) keep their memory: a
// freed block is poisoned and handed out again to the next request it fits.
//
// What AddressSanitizer still catches in such a block: a use after free (as
// use-after-poison), a read or write past the requested size (the rest of a
// reused block stays poisoned), and a block freed twice or resized after its
// free (reported here). A block leaked while in use is still reported by
// LeakSanitizer at exit, since the table of blocks in use hides their
// addresses; the allocation stack it shows is the block's first.
//
// These functions stand in front of AddressSanitizer's own, which it defines
// weakly. free runs before AddressSanitizer has set itself up, so none of this
// code is instrumented.
#include <pthread.h>
#include <sanitizer/asan_interface.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

extern "C" {
int __interceptor_posix_memalign(void** out, std::size_t alignment, std::size_t size);
void* __interceptor_malloc(std::size_t size);
void* __interceptor_realloc(void* pointer, std::size_t size);
void __interceptor_free(void* pointer);
}

#define NOT_INSTRUMENTED __attribute__((no_sanitize("address", "undefined", "coverage")))

namespace {

constexpr std::size_t kLargeBlock = 128 * 1024;
constexpr int kSlots = 64;
constexpr std::size_t kMaxIdleBytes = std::size_t{64} << 20;

struct Block {
  std::uintptr_t address = 0;  // in use: stored inverted, out of LeakSanitizer's sight
  std::size_t capacity = 0;    // what the block holds
  std::size_t requested = 0;   // what its current owner asked for
};

pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
Block inUse[kSlots];
int inUseCount = 0;
Block idle[kSlots];  // oldest first
int idleCount = 0;
std::size_t idleBytes = 0;
// Every block ever kept lies in [lowest, highest): frees outside it skip the
// lock. Both are stored inverted, as addresses in use are.
std::atomic<std::uintptr_t> lowestInverted{0};
std::atomic<std::uintptr_t> highestInverted{UINTPTR_MAX};

NOT_INSTRUMENTED bool MayBeKept(const void* pointer) {
  auto address = reinterpret_cast<std::uintptr_t>(pointer);
  return address >= ~lowestInverted.load(std::memory_order_relaxed) &&
         address < ~highestInverted.load(std::memory_order_relaxed);
}

NOT_INSTRUMENTED int FindInUse(const void* pointer) {
  for (int i = 0; i < inUseCount; ++i)
    if (~inUse[i].address == reinterpret_cast<std::uintptr_t>(pointer)) return i;
  return -1;
}

NOT_INSTRUMENTED bool IsIdle(const void* pointer) {
  for (int i = 0; i < idleCount; ++i)
    if (idle[i].address == reinterpret_cast<std::uintptr_t>(pointer)) return true;
  return false;
}

NOT_INSTRUMENTED Block TakeIdle(int index) {
  Block block = idle[index];
  for (int i = index; i + 1 < idleCount; ++i) idle[i] = idle[i + 1];
  --idleCount;
  idleBytes -= block.capacity;
  return block;
}

// The smallest idle block that holds `size` at `alignment` without wasting
// more than half of itself, or -1.
NOT_INSTRUMENTED int FindFit(std::size_t size, std::size_t alignment) {
  int best = -1;
  for (int i = 0; i < idleCount; ++i) {
    const Block& block = idle[i];
    if (block.capacity < size || block.capacity / 2 > size || block.address % alignment != 0)
      continue;
    if (best < 0 || block.capacity < idle[best].capacity) best = i;
  }
  return best;
}

NOT_INSTRUMENTED void Record(void* pointer, std::size_t capacity, std::size_t requested) {
  auto address = reinterpret_cast<std::uintptr_t>(pointer);
  inUse[inUseCount++] = {~address, capacity, requested};
  if (address < ~lowestInverted.load(std::memory_order_relaxed))
    lowestInverted.store(~address, std::memory_order_relaxed);
  if (address + capacity > ~highestInverted.load(std::memory_order_relaxed))
    highestInverted.store(~(address + capacity), std::memory_order_relaxed);
}

// Reported as AddressSanitizer reports a touch of the (poisoned) block, so
// that it ends the run the same way and the fuzzer keeps the input.
NOT_INSTRUMENTED void ReportFreed(const char* call, void* pointer) {
  std::fprintf(stderr, "==ERROR: %s of the freed large block %p\n", call, pointer);
  __asan_report_error(__builtin_return_address(0), __builtin_frame_address(0),
                      __builtin_frame_address(0), pointer, 1, 1);
}

}  // namespace

extern "C" NOT_INSTRUMENTED int posix_memalign(void** out, std::size_t alignment,
                                               std::size_t size) {
  const bool powerOfTwo = alignment != 0 && (alignment & (alignment - 1)) == 0;
  if (size < kLargeBlock || !powerOfTwo) return __interceptor_posix_memalign(out, alignment, size);
  pthread_mutex_lock(&mutex);
  int result = 0;
  if (inUseCount == kSlots) {
    result = __interceptor_posix_memalign(out, alignment, size);
  } else if (int fit = FindFit(size, alignment); fit >= 0) {
    Block block = TakeIdle(fit);
    *out = reinterpret_cast<void*>(block.address);
    ASAN_UNPOISON_MEMORY_REGION(*out, size);
    Record(*out, block.capacity, size);
  } else {
    result = __interceptor_posix_memalign(out, alignment, size);
    if (result == 0) Record(*out, size, size);
  }
  pthread_mutex_unlock(&mutex);
  return result;
}

extern "C" NOT_INSTRUMENTED void free(void* pointer) {
  if (!pointer || !MayBeKept(pointer)) return __interceptor_free(pointer);
  pthread_mutex_lock(&mutex);
  int index = FindInUse(pointer);
  if (index < 0) {
    bool freed = IsIdle(pointer);
    pthread_mutex_unlock(&mutex);
    if (freed) return ReportFreed("free", pointer);
    return __interceptor_free(pointer);
  }
  Block block = inUse[index];
  inUse[index] = inUse[--inUseCount];
  if (block.capacity > kMaxIdleBytes) {
    pthread_mutex_unlock(&mutex);
    return __interceptor_free(pointer);
  }
  block.address = ~block.address;
  ASAN_POISON_MEMORY_REGION(pointer, block.capacity);
  while (idleCount > 0 && (idleCount == kSlots || idleBytes + block.capacity > kMaxIdleBytes))
    __interceptor_free(reinterpret_cast<void*>(TakeIdle(0).address));
  idle[idleCount++] = block;
  idleBytes += block.capacity;
  pthread_mutex_unlock(&mutex);
}

extern "C" NOT_INSTRUMENTED void* realloc(void* pointer, std::size_t size) {
  if (!pointer || !MayBeKept(pointer)) return __interceptor_realloc(pointer, size);
  pthread_mutex_lock(&mutex);
  int index = FindInUse(pointer);
  bool freed = index < 0 && IsIdle(pointer);
  std::size_t requested = index >= 0 ? inUse[index].requested : 0;
  pthread_mutex_unlock(&mutex);
  if (freed) {
    ReportFreed("realloc", pointer);
    return nullptr;
  }
  if (index < 0) return __interceptor_realloc(pointer, size);
  void* moved = __interceptor_malloc(size);
  if (!moved) return nullptr;
  // Only the requested bytes are readable; the rest of the block is poisoned.
  __builtin_memcpy(moved, pointer, requested < size ? requested : size);
  free(pointer);
  return moved;
}
