/*
 * Tasks posted from any thread wait in a locked queue, while timers belong to the event thread and
 * need no lock. Run takes one task at a time, posts before due timers, and sleeps in the waiter
 * until the earliest timer when neither is ready.
 */
#include "runtime/EventLoop.h"

namespace osp::runtime {

bool RealWaiter::Wait(std::optional<Time> deadline) {
  std::unique_lock lock(mutex_);
  if (deadline) {
    // woken_ remembers a Wake that came before this wait, so a task posted just after the loop's
    // last look is not slept through.
    wake_.wait_until(lock, clock_.ToSteady(*deadline), [&] { return woken_; });
  } else {
    wake_.wait(lock, [&] { return woken_; });
  }
  woken_ = false;
  return true;
}

void RealWaiter::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  wake_.notify_one();
}

bool VirtualWaiter::Wait(std::optional<Time> deadline) {
  if (!deadline) return false;
  clock_.AdvanceTo(*deadline);
  return true;
}

EventLoop::EventLoop(Clock& clock, Waiter& waiter)
    : clock_(clock), waiter_(waiter), eventThread_(std::this_thread::get_id()) {}

void EventLoop::Post(Task task) {
  {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(task));
  }
  waiter_.Wake();
}

EventLoop::TimerId EventLoop::PostAt(Time due, Task task) {
  const TimerId id = nextId_++;
  // The id breaks ties between equal due times in the order of scheduling; timerDue_ lets Cancel
  // rebuild this key from the id alone.
  timers_.emplace(std::make_pair(due, id), std::move(task));
  timerDue_.emplace(id, due);
  return id;
}

void EventLoop::Cancel(TimerId id) {
  auto it = timerDue_.find(id);
  // A timer that has run or been cancelled is no longer listed, so cancelling it again does
  // nothing.
  if (it == timerDue_.end()) return;
  timers_.erase({it->second, id});
  timerDue_.erase(it);
}

void EventLoop::Quit() {
  quit_ = true;
  waiter_.Wake();
}

bool EventLoop::RunOne() {
  Task task;
  {
    std::lock_guard lock(postedMutex_);
    if (!posted_.empty()) {
      task = std::move(posted_.front());
      posted_.pop_front();
    }
  }
  if (!task && !timers_.empty() && timers_.begin()->first.first <= clock_.Now()) {
    auto first = timers_.begin();
    task = std::move(first->second);
    // Both entries go before the task runs, so it may cancel its own id or schedule new timers
    // without disturbing this step.
    timerDue_.erase(first->first.second);
    timers_.erase(first);
  }
  if (!task) return false;
  task();
  if (afterEachTask_) afterEachTask_();
  return true;
}

void EventLoop::Run() {
  eventThread_ = std::this_thread::get_id();
  quit_ = false;
  while (!quit_) {
    if (RunOne()) continue;
    std::optional<Time> next;
    if (!timers_.empty()) next = timers_.begin()->first.first;
    if (!waiter_.Wait(next)) {
      // Woken by nobody and nothing scheduled: a last look for posts.
      std::lock_guard lock(postedMutex_);
      if (posted_.empty()) break;
    }
  }
}

}  // namespace osp::runtime
