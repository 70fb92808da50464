/*
 * Decodes clip items on a worker thread and hands them to the event thread in batches, each tagged
 * with the epoch it was decoded in. Run fills a batch, Arrive moves it into items_ and Take gives
 * the items out one by one. queued_, under mutex_, counts an item from just before it is decoded
 * until it is taken or discarded, so its limit covers both threads together. Restart raises the
 * epoch, which makes the worker rewind and Arrive discard older batches.
 */
#include "media/ThreadedClipFeed.h"

#include <iterator>

namespace osp::media {

// thread_ is the last member, so what the worker uses is built before it starts.
ThreadedClipFeed::ThreadedClipFeed(runtime::EventLoop& loop, std::filesystem::path path, OpenedHandler opened,
                           ReadyHandler ready)
    : opened_(std::move(opened)), ready_(std::move(ready)), later_(loop), thread_([this, path = std::move(path)] {
        Open(path);
        if (reader_) Run();
      }) {}

ThreadedClipFeed::ThreadedClipFeed(runtime::EventLoop& loop, av::ClipDecoder opened, ReadyHandler ready)
    : ready_(std::move(ready)), later_(loop), reader_(std::in_place, std::move(opened)), thread_([this] { Run(); }) {}

ThreadedClipFeed::~ThreadedClipFeed() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ThreadedClipFeed::Open(const std::filesystem::path& path) {
  ClipInfo info;
  std::string error;
  av::ClipDecoder decoder;
  if (decoder.Open(path, error)) {
    reader_.emplace(std::move(decoder));
    info = reader_->Info();
  }
  later_.Post([this, ok = reader_.has_value(), error, info] { opened_(ok, error, info); });
}

void ThreadedClipFeed::Run() {
  std::uint64_t epoch = 0;
  bool roundOver = false;
  bool failed = false;
  bool filling = true;
  std::vector<FeedItem> batch;
  const auto send = [&] {
    if (batch.empty()) return;
    // Run sends before it takes up a new epoch, so a batch keeps the one it was decoded in.
    later_.Post([this, epoch, items = std::move(batch)]() mutable { Arrive(epoch, std::move(items)); });
    batch.clear();
  };
  for (;;) {
    bool rewind = false;
    {
      std::unique_lock lock(mutex_);
      const auto canDecode = [&] { return !failed && (!roundOver || looping_) && queued_ < kQueueLimit; };
      // What was decoded goes over before the thread sleeps, and at once
      // while the loop is short of items.
      if (!batch.empty() && (epoch_ != epoch || !canDecode() || queued_ - batch.size() < kShort)) {
        lock.unlock();
        send();
        lock.lock();
      }
      // At 32 queued the worker stops filling, and resumes once 16 or fewer are left.
      if (!canDecode()) filling = false;
      wake_.wait(lock, [&] {
        return stop_ || epoch_ != epoch || (canDecode() && (filling || queued_ <= kRefillAt));
      });
      if (stop_) return;
      filling = true;
      if (epoch_ != epoch) {
        epoch = epoch_;
        rewind = true;
      } else if (roundOver) {
        rewind = true;  // looping on into the next round
      }
      ++queued_;
    }
    std::optional<FeedItem> item;
    // Rewind may itself give an item, which then goes out in place of one from Next.
    if (rewind) item = reader_->Rewind();
    if (!item) item = reader_->Next();
    roundOver = item->kind == FeedItem::Kind::RoundEnd;
    failed = item->kind == FeedItem::Kind::Failed;
    batch.push_back(std::move(*item));
  }
}

void ThreadedClipFeed::Arrive(std::uint64_t epoch, std::vector<FeedItem> items) {
  if (epoch != takenEpoch_) {
    // Restart could not subtract these, as they had not reached items_ yet.
    Release(items.size());  // from before a restart
    return;
  }
  std::move(items.begin(), items.end(), std::back_inserter(items_));
  if (wanted_) {
    wanted_ = false;
    ready_();
  }
}

std::optional<FeedItem> ThreadedClipFeed::Take() {
  if (items_.empty()) {
    // Asks Arrive for a single ready_ call when the next items come.
    wanted_ = true;
    return std::nullopt;
  }
  FeedItem item = std::move(items_.front());
  items_.pop_front();
  Release(1);
  return item;
}

void ThreadedClipFeed::SetLooping(bool looping) {
  {
    std::lock_guard lock(mutex_);
    looping_ = looping;
  }
  wake_.notify_all();
}

void ThreadedClipFeed::Restart() {
  {
    std::lock_guard lock(mutex_);
    takenEpoch_ = ++epoch_;
    queued_ -= items_.size();
  }
  items_.clear();
  wake_.notify_all();
}

void ThreadedClipFeed::Release(std::size_t count) {
  bool refill = false;
  {
    std::lock_guard lock(mutex_);
    // True just as the count crosses the mark: 17 to 16 wakes the thread, 16 to 15 does not.
    refill = queued_ > kRefillAt && queued_ - count <= kRefillAt;
    queued_ -= count;
  }
  // The thread waits for the queue to fall to half, not for each item.
  if (refill) wake_.notify_all();
}

}  // namespace osp::media
