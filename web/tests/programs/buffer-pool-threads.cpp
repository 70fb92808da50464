// A decoder's buffer pool, taken from on one thread and given back on
// another, as the web edition's clip thread and event thread do. With locks
// that do nothing, buffers are lost or handed out twice.
extern "C" {
#include <libavutil/buffer.h>
}

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

constexpr int kSlots = 64;
constexpr long kTakes = 2'000'000;
std::atomic<long> made{0};

AVBufferRef* Make(size_t size) {
  ++made;
  return av_buffer_alloc(size);
}

}  // namespace

int main() {
  AVBufferPool* pool = av_buffer_pool_init(256, Make);
  std::atomic<AVBufferRef*> handedOver[kSlots] = {};
  std::atomic<bool> done{false};
  std::thread giver([&] {
    while (!done) {
      for (auto& slot : handedOver) {
        if (AVBufferRef* buffer = slot.exchange(nullptr)) av_buffer_unref(&buffer);
      }
    }
  });
  long shared = 0;
  for (long i = 0; i < kTakes; ++i) {
    AVBufferRef* buffer = av_buffer_pool_get(pool);
    if (!buffer) {
      std::printf("the pool gave nothing after %ld takes\n", i);
      return 1;
    }
    for (auto& slot : handedOver) {
      AVBufferRef* other = slot.load();
      if (other && other->data == buffer->data) ++shared;
    }
    AVBufferRef* empty = nullptr;
    if (!handedOver[i % kSlots].compare_exchange_strong(empty, buffer)) av_buffer_unref(&buffer);
  }
  done = true;
  giver.join();
  for (auto& slot : handedOver) {
    if (AVBufferRef* buffer = slot.exchange(nullptr)) av_buffer_unref(&buffer);
  }
  av_buffer_pool_uninit(&pool);
  // In use at once: every slot, the one just taken, the one being given back.
  const bool ok = shared == 0 && made <= kSlots + 2;
  std::printf("%s: %ld buffers made, %ld handed out twice\n", ok ? "ok" : "broken", made.load(), shared);
  return ok ? 0 : 1;
}
