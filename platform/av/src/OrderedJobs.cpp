/*
 * Runs queued jobs one after another, in the order added, on one worker thread. A single condition
 * variable serves adders waiting for room, callers of Wait and the worker, so changes are
 * announced with notify_all.
 */
#include "av/OrderedJobs.h"

namespace osp::av {

OrderedJobs::OrderedJobs(std::size_t limit) : limit_(limit), thread_([this] { Work(); }) {}

OrderedJobs::~OrderedJobs() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Jobs not yet started are dropped; one already running finishes before join returns.
    queued_.clear();
  }
  changed_.notify_all();
  thread_.join();
}

void OrderedJobs::Add(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queued_.size() < limit_; });
  queued_.push_back(std::move(job));
  changed_.notify_all();
}

void OrderedJobs::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queued_.empty() && !running_; });
}

void OrderedJobs::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
    if (stopping_) return;
    std::function<void()> job = std::move(queued_.front());
    queued_.pop_front();
    // Set under the same lock as the pop, so Wait cannot find the queue empty with this job
    // unfinished.
    running_ = true;
    changed_.notify_all();
    lock.unlock();
    job();
    job = nullptr;  // what the job holds goes before the caller hears it ran
    lock.lock();
    running_ = false;
    changed_.notify_all();
  }
}

}  // namespace osp::av
