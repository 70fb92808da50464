// Posts tasks to the event loop on behalf of one object, and drops them once
// the object is gone: a task runs only if its poster still lives when the
// loop comes to it. The object owns its poster, so the poster goes with it.
//
// Posting is safe from any thread (a device thread, a decoding worker); the
// tasks run on the event thread, and the poster is destroyed there too.
// Code that may outlive the poster, such as a device thread that keeps
// running while its stream is closed, posts through a Handle, which drops
// what it is given once the poster has gone. A poster made from another's
// handle posts through it: its tasks are dropped once either has gone (a
// stream's, inside the host's hold on the loop).
#pragma once

#include <memory>
#include <mutex>

#include "runtime/EventLoop.h"

namespace osp::runtime {

struct GuardedPosterState;

class GuardedPoster {
 public:
  using Task = EventLoop::Task;

  class Handle;

  explicit GuardedPoster(EventLoop& loop);
  explicit GuardedPoster(const Handle& outer);
  ~GuardedPoster();
  GuardedPoster(const GuardedPoster&) = delete;
  GuardedPoster& operator=(const GuardedPoster&) = delete;

  // Any thread.
  void Post(Task task) const;
  // Event thread: runs `task` once the clock reaches `due`; after Revoke, a
  // timer that never runs.
  EventLoop::TimerId PostAt(Time due, Task task) const;
  // A task that does nothing once this poster is gone, for others to run
  // later on the event thread (such as the speaker, when samples have played).
  Task Guard(Task task) const;
  // Event thread: nothing posted through this poster or its handles runs
  // from now on. Destruction does the same.
  void Revoke();

  class Handle {
   public:
    Handle() = default;
    // Any thread.
    void Post(Task task) const;

   private:
    friend class GuardedPoster;
    explicit Handle(std::shared_ptr<GuardedPosterState> state) : state_(std::move(state)) {}
    std::shared_ptr<GuardedPosterState> state_;
  };
  Handle Share() const { return Handle(state_); }

 private:
  std::shared_ptr<GuardedPosterState> state_;
};

}  // namespace osp::runtime
