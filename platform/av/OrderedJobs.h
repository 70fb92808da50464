#pragma once
// Jobs run one after another, in the order given, on a thread of their own.
// Add returns as soon as the job is queued, but waits while `limit` jobs are
// queued already, so a fast caller cannot pile up memory. One thread, in
// order: what the jobs make does not depend on timing.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace osp::av {

class OrderedJobs {
 public:
  explicit OrderedJobs(std::size_t limit);  // at least 1
  ~OrderedJobs();  // drops the jobs not yet started and waits for the one running
  OrderedJobs(const OrderedJobs&) = delete;
  OrderedJobs& operator=(const OrderedJobs&) = delete;

  void Add(std::function<void()> job);
  // Returns once every job added so far has run.
  void Wait();

 private:
  void Work();

  const std::size_t limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queued_;
  bool running_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace osp::av
