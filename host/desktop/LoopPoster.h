// How device threads reach the event loop: posting through this is safe from
// any thread, and once the host lets go of the loop, posts are dropped
// instead of reaching a loop that may be gone.
#pragma once

#include <memory>
#include <mutex>

#include "runtime/EventLoop.h"

namespace mimlow::desktop {

class LoopPoster {
 public:
  explicit LoopPoster(osp::runtime::EventLoop& loop) : loop_(&loop) {}

  // Any thread.
  void Post(osp::runtime::EventLoop::Task task) {
    std::lock_guard lock(mutex_);
    if (loop_) loop_->Post(std::move(task));
  }
  void Disconnect() {
    std::lock_guard lock(mutex_);
    loop_ = nullptr;
  }

 private:
  std::mutex mutex_;
  osp::runtime::EventLoop* loop_;
};

// Who is told about a stream's progress: set and cleared on the event
// thread, read by the tasks the device thread posts, also on the event
// thread, so a task that arrives after its stream was closed does nothing.
template <typename Consumer>
struct ConsumerLink {
  Consumer* consumer = nullptr;
};

}  // namespace mimlow::desktop
