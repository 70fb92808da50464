// The application's event loop: one thread runs every task and timer, one at
// a time. It sleeps in its Waiter until the next timer is due or a task is
// posted; on a virtual clock the Waiter jumps time forward instead.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "runtime/Clock.h"

namespace osp::runtime {

class Waiter {
 public:
  virtual ~Waiter() = default;
  // Sleeps until the deadline (forever without one) or until Wake(). Returns
  // false when nothing could ever wake it.
  virtual bool Wait(std::optional<Time> deadline) = 0;
  // Any thread.
  virtual void Wake() = 0;
};

// Sleeps on a condition variable against the real clock.
class RealWaiter final : public Waiter {
 public:
  explicit RealWaiter(const RealClock& clock) : clock_(clock) {}
  bool Wait(std::optional<Time> deadline) override;
  void Wake() override;

 private:
  const RealClock& clock_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
};

// Jumps the virtual clock to the deadline; with no deadline nothing is left
// to happen.
class VirtualWaiter final : public Waiter {
 public:
  explicit VirtualWaiter(VirtualClock& clock) : clock_(clock) {}
  bool Wait(std::optional<Time> deadline) override;
  void Wake() override {}

 private:
  VirtualClock& clock_;
};

class EventLoop {
 public:
  using Task = std::function<void()>;
  using TimerId = std::uint64_t;

  EventLoop(Clock& clock, Waiter& waiter);
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Any thread: runs the task soon, after the tasks posted before it.
  void Post(Task task);
  // Event thread: runs the task once the clock reaches `due`. Tasks due at
  // the same time run in the order they were scheduled.
  TimerId PostAt(Time due, Task task);
  TimerId PostAfter(Duration delay, Task task) { return PostAt(clock_.Now() + delay, std::move(task)); }
  void Cancel(TimerId id);

  // Runs until Quit(), or until nothing is left that could happen.
  void Run();
  // Any thread.
  void Quit();

  // Event thread: runs `check` after every task and timer from now on (one
  // at a time; an empty one removes it). For tests that look at the state
  // between events.
  void AfterEachTask(Task check) { afterEachTask_ = std::move(check); }

  Time Now() const { return clock_.Now(); }
  bool IsEventThread() const { return std::this_thread::get_id() == eventThread_; }

 private:
  bool RunOne();

  Clock& clock_;
  Waiter& waiter_;
  std::thread::id eventThread_;
  std::atomic<bool> quit_{false};

  std::mutex postedMutex_;
  std::deque<Task> posted_;

  std::uint64_t nextId_ = 1;
  std::map<std::pair<Time, TimerId>, Task> timers_;
  std::unordered_map<TimerId, Time> timerDue_;
  Task afterEachTask_;
};

}  // namespace osp::runtime
