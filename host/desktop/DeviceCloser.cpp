/*
 * Gives each close a thread of its own and keeps the threads in one mutex-guarded list until Drain
 * joins them.
 */
#include "DeviceCloser.h"

#include <mutex>
#include <thread>
#include <vector>

namespace mimlow::desktop::DeviceCloser {

namespace {

std::mutex mutex;
std::vector<std::thread>& Closers() {
  static auto* closers = new std::vector<std::thread>();  // joined by Drain, never left running at exit
  return *closers;
}

}  // namespace

void Close(SDL_AudioDeviceID device, std::function<void()> after) {
  std::lock_guard lock(mutex);
  Closers().emplace_back([device, after = std::move(after)] {
    SDL_CloseAudioDevice(device);
    if (after) after();
  });
}

void Drain() {
  std::vector<std::thread> closers;
  {
    // Joining happens outside the lock, so an `after` that itself calls Close cannot deadlock with
    // Drain.
    std::lock_guard lock(mutex);
    closers.swap(Closers());
  }
  for (std::thread& closer : closers) closer.join();
}

}  // namespace mimlow::desktop::DeviceCloser
